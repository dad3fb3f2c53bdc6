// SPDX-License-Identifier: GPL-3.0-or-later
// Temporary: stands in for the clip formats' and Motion Photos' readers
// until they are merged; drop this file then.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "pictures/ClipFormat.h"
#include "pictures/MotionPhoto.h"

namespace kalivue {

bool IsClipPath(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
  std::string extension(path.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::array<std::string_view, 9> kClips = {"mp4", "m4v", "mov", "3gp", "webm", "mkv", "avi", "mts", "m2ts"};
  return std::find(kClips.begin(), kClips.end(), extension) != kClips.end();
}

std::optional<EmbeddedClip> LocateMotionPhoto(const std::string&) { return std::nullopt; }

}  // namespace kalivue
