// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/ShuffledShow.h"

#include <unordered_set>
#include <utility>

namespace kalivue {

ShuffledShow::ShuffledShow(Sequencer& sequencer, PictureList& fl, const ShowState& state, std::string stateFolder)
    : sequencer_(sequencer), fl_(fl), state_(state), stateFolder_(std::move(stateFolder)) {}

void ShuffledShow::SetOn(bool on) {
  if (on == shuffleOn_) return;
  shuffleOn_ = on;
  if (!on) {
    sequencer_.SetOrder(nullptr);
    journal_.reset();
    return;
  }
  const int shown = state_.CurrentIndex >= 0 ? state_.CurrentIndex : -1;
  shuffle_.SetListener({});
  shuffle_.Begin(fl_.Count(), shown);
  sequencer_.SetOrder(&shuffle_);
  if (begun_) KeepCycle(false);
}

void ShuffledShow::ShowBegun() {
  begun_ = true;
  if (shuffleOn_) KeepCycle(true);
}

void ShuffledShow::FolderChanged() {
  if (shuffleOn_) {
    SetOn(false);
    SetOn(true);
  }
}

// From the show's start on, the cycle's place is kept in the state file; at
// the start a cycle of the same folder goes on where it was.
void ShuffledShow::KeepCycle(bool resume) {
  if (stateFolder_.empty()) return;
  journal_ = std::make_unique<CycleJournal>(stateFolder_ + "/shuffle", state_.ShowFolder);
  std::unordered_set<std::string> shown = resume ? journal_->Read() : std::unordered_set<std::string>{};
  if (shown.empty()) journal_->Begin();
  else shuffle_.Resume(std::move(shown), [this](int index) -> const std::string& { return fl_.Item(index); });
  shuffle_.SetListener({[this] { journal_->Begin(); }, [this](int index) { journal_->Append(fl_.Item(index)); }});
}

}  // namespace kalivue
