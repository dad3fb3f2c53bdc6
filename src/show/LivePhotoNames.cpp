// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/LivePhotoNames.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "pictures/ClipFormat.h"
#include "pictures/MotionPhoto.h"

namespace kalivue {
namespace {

// Removes clips paired with a still of the same stem, in place and in order. Indices are first
// grouped by stem, the text before the last dot ("a.b.mov" gives "a.b", a name without a dot stays
// whole); clips are then tested against their group and flagged, and the unflagged names are moved
// together.
std::string_view Stem(std::string_view name) { return name.substr(0, name.rfind('.')); }

}  // namespace

void DropLivePhotoClips(std::vector<std::string>& names) {
  // Most folders share no stem at all: the second pass is then skipped.
  std::unordered_multimap<std::string_view, std::size_t> byStem;
  // The keys are views into `names`, so no string may move until the last lookup is done.
  byStem.reserve(names.size());
  bool shared = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view stem = Stem(names[i]);
    shared = shared || byStem.count(stem) > 0;
    byStem.emplace(stem, i);
  }
  if (!shared) return;
  std::vector<bool> drop(names.size(), false);
  bool any = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!IsClipPath(names[i])) continue;
    const auto [first, last] = byStem.equal_range(Stem(names[i]));
    for (auto it = first; it != last; ++it) {
      if (it->second != i && IsLivePhotoPair(names[it->second], names[i])) {
        drop[i] = any = true;
        break;
      }
    }
  }
  if (!any) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!drop[i]) {
      // With index 1 of three dropped, name 2 moves to 1; the test avoids moving a string onto
      // itself.
      if (kept != i) names[kept] = std::move(names[i]);
      ++kept;
    }
  names.resize(kept);
}

}  // namespace kalivue
