// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins for the clip readers' naming functions until they are merged.
#include <algorithm>
#include <array>
#include <cctype>

#include "pictures/ClipFormat.h"
#include "pictures/MotionPhoto.h"

namespace kalivue {
namespace {

// ClipMask lists the extensions in this order. They must be lowercase, since paths are lowered
// before the comparison.
constexpr std::array<std::string_view, 7> kClipExtensions = {"mp4", "m4v", "mov", "mkv", "webm", "avi", "mts"};

std::string LowerExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a folder, as in "a.b/clip", so there is no
  // extension.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return {};
  std::string extension(path.substr(dot + 1));
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes;
  // hence the cast.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

bool IsClipPath(std::string_view path) {
  const std::string extension = LowerExtension(path);
  return std::find(kClipExtensions.begin(), kClipExtensions.end(), extension) != kClipExtensions.end();
}

std::string ClipMask() {
  std::string mask;
  for (std::string_view extension : kClipExtensions) {
    if (!mask.empty()) mask += ';';
    mask.append("*.").append(extension);
  }
  return mask;
}

// Extensions match in either case, but the rest of the names must be identical: "IMG_1.HEIC" pairs
// with "IMG_1.mov", not with "img_1.mov".
bool IsLivePhotoPair(std::string_view stillName, std::string_view clipName) {
  const std::string still = LowerExtension(stillName);
  const std::string clip = LowerExtension(clipName);
  if (still != "heic" && still != "heif" && still != "jpg" && still != "jpeg") return false;
  if (clip != "mov" && clip != "mp4") return false;
  // Lowering keeps the length, so the lowered extensions can measure how much to cut; the dot
  // stays on both sides.
  return stillName.substr(0, stillName.size() - still.size()) == clipName.substr(0, clipName.size() - clip.size());
}

}  // namespace kalivue
