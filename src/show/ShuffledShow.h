// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "show/CycleJournal.h"
#include "show/FileList.h"
#include "show/Sequencer.h"
#include "show/ShowState.h"
#include "show/ShuffleCycle.h"

namespace kalivue {

// The shuffled order of the show, on or off, and its journal: from the
// show's start on, the cycle's place is kept in a state file, so that a show
// of the same folder started again goes on where its cycle was.
//
// UI thread only. The sequencer, FL and the state must outlive it.
class ShuffledShow {
 public:
  // `stateFolder`: where the journal is kept; empty: nowhere.
  ShuffledShow(Sequencer& sequencer, PictureList& fl, const ShowState& state, std::string stateFolder);
  ShuffledShow(const ShuffledShow&) = delete;
  ShuffledShow& operator=(const ShuffledShow&) = delete;

  // The sequencer takes the shuffled order, or its list's own again. A
  // shuffle switched on begins a cycle from the picture shown.
  void SetOn(bool on);
  // The show has started: a cycle of the same folder goes on where it was.
  void ShowBegun();
  // Another folder: a new cycle of its own.
  void FolderChanged();

 private:
  void KeepCycle(bool resume);

  Sequencer& sequencer_;
  PictureList& fl_;
  const ShowState& state_;
  const std::string stateFolder_;
  ShuffleCycle shuffle_;
  std::unique_ptr<CycleJournal> journal_;  // while the shuffle is on and the show has begun
  bool shuffleOn_ = false;
  bool begun_ = false;
};

}  // namespace kalivue
