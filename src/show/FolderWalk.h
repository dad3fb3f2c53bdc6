// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "show/FileList.h"
#include "show/NameOrder.h"

namespace kalivue {

// What a walk reports, on the thread that walks.
struct WalkVisitor {
  // Each folder entered, by its full path (to watch it), before its pictures.
  std::function<void(const std::string& folder)> Entered;
  // One folder's pictures, as paths relative to the root, in show order.
  std::function<void(std::vector<std::string>&& pictures)> Pictures;
  // Asked between folders: true ends the walk early.
  std::function<bool()> Stopped;
};

// Lists the regular files matching `mask` in `root`, and with `recursive` in
// every folder below it: a folder's pictures, then each subfolder's in name
// order. Hidden entries are skipped; a folder that cannot be opened is
// skipped; a link to a folder is followed once, never into a folder already
// walked (so a link loop ends); FIFOs and devices are only looked at, never
// opened. Blocks as long as the file system does: call it off the UI thread.
void WalkFolder(const std::string& root, const MaskMatcher& mask, bool recursive, const NameOrder& order,
                const WalkVisitor& visitor);

}  // namespace kalivue
