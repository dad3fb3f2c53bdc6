// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/SoundFont.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace kalivue {
namespace {

namespace fs = std::filesystem;

// Links are followed, and the error-code overload makes a missing path or dangling link count as
// false instead of throwing.
bool IsReadableFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), R_OK) == 0;
}

bool HasSoundFontExtension(const fs::path& path) {
  std::string ext = path.extension().string();
  // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
  // of a non-ASCII name can be. ".SF2" matches too.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".sf2";
}

}  // namespace

std::string FindSoundFont(const std::vector<std::string>& candidates, const std::vector<std::string>& folders) {
  for (const std::string& candidate : candidates) {
    if (IsReadableFile(candidate)) return candidate;
  }
  for (const std::string& folder : folders) {
    std::error_code error;
    std::vector<fs::path> found;
    // Opening and advancing both report through `error`, so a missing or unreadable folder ends
    // the loop without an exception; fonts found before a failure still count.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (HasSoundFontExtension(it->path()) && IsReadableFile(it->path())) found.push_back(it->path());
    }
    // Directory order is unspecified; taking the smallest path gives the same font on each run
    // over the same files.
    if (!found.empty()) return std::min_element(found.begin(), found.end())->string();
  }
  return {};
}

std::string FindSoundFont() {
  // The full-quality font first; the small one is enough for a slideshow.
  return FindSoundFont({"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"},
                       {"/usr/share/sounds/sf2"});
}

}  // namespace kalivue
