// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <unordered_set>

namespace kalivue {

// Where a shuffled show's cycle stands, kept in a state file so that a show
// started again goes on with the pictures this cycle has not shown yet. The
// file names the show it belongs to (its folder), then the pictures shown,
// one a line, by their names in the list. With subfolders switched since,
// the names the list no longer holds are simply not met again.
//
// A new cycle replaces the file atomically (a new file renamed over it); each
// picture shown is one line appended to it. A line cut short by a power cut
// is ignored when the file is read, so a damaged file loses at most the last
// picture, never the cycle. Failures to write are silent: the show goes on,
// and a later restart begins a new cycle.
class CycleJournal {
 public:
  // `path`: the state file; its folder is made when missing. `show`: what
  // identifies the show (one line, any bytes).
  CycleJournal(std::string path, std::string show);

  // The pictures this show's current cycle has shown, as the file says;
  // empty when it belongs to another show or cannot be read.
  std::unordered_set<std::string> Read() const;
  // A new cycle: nothing shown yet.
  void Begin();
  // `item` was shown.
  void Append(const std::string& item);

 private:
  std::string path_;
  std::string header_;
};

}  // namespace kalivue
