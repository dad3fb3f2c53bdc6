// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QObject>

#include "base/Handoff.h"
#include "music/Music.h"

namespace kalivue {

// Finds the show's music: the sound files FS of the working folder, listed
// on a thread of their own, then the music set up with them on the UI
// thread. A folder on a mount that stopped answering leaves the show without
// music, never frozen; a list that comes after the finder has gone is
// dropped.
//
// Made, started and asked on the UI thread; only the listing runs elsewhere.
class MusicFinder {
 public:
  // `play` tells, when the music is set up, whether the track plays from the
  // start. `music` must outlive the finder.
  MusicFinder(Music& music, std::function<bool()> play);
  MusicFinder(const MusicFinder&) = delete;
  MusicFinder& operator=(const MusicFinder&) = delete;

  // Lists the working folder's sound files; returns at once. A track that
  // cannot be opened is reported when the list is back.
  void Find();
  // The music has been set up from the list.
  bool Done() const { return done_; }

 private:
  Music& music_;
  std::function<bool()> play_;
  bool done_ = false;
  QObject here_;      // where the list comes back
  Handoff backHere_;  // last: gone first, so nothing comes back once the rest has gone
};

}  // namespace kalivue
