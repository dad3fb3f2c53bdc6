// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/Music.h"

#include <QAction>

#include "base/ErrorReport.h"

namespace kalivue {

// Keeps one track looping: the player's end-of-track notification leads to MPNotify, which rewinds
// and plays again. Two outside flags, held by reference, say whether there is music and whether it
// is wanted. Two holds of its own, `hushed_` and `asleep_`, silence the track without changing
// those flags. The player must outlive this object, since the destructor clears the callback that
// captures `this`.
Music::Music(bool& musicOn, bool& musicAvailable, MediaPlayer& player)
    : musicOn_(musicOn), musicAvailable_(musicAvailable), player_(player) {
  // The end of the track is an event of its own: its failures stop here.
  player_.OnNotify = [this] { Guarded([this] { MPNotify(); }); };
}

Music::~Music() { player_.OnNotify = nullptr; }

void Music::SetMark(bool checked) {
  if (ambiancesonore1_) ambiancesonore1_->setChecked(checked);
}

void Music::SetUpMusic(const std::vector<std::string>& soundFiles, bool play) {
  if (soundFiles.empty()) {
    if (ambiancesonore1_) ambiancesonore1_->setVisible(false);
    musicAvailable_ = false;
    musicOn_ = false;
    if (setBmusEnabled_) setBmusEnabled_(false);
    return;
  }
  if (ambiancesonore1_) ambiancesonore1_->setVisible(true);
  musicAvailable_ = true;
  musicOn_ = play;
  SetMark(play);
  if (setBmusEnabled_) setBmusEnabled_(true);
  player_.SetFileName(soundFiles.front());
  player_.Open();
  if (play && !Quiet()) player_.Play();
}

void Music::ToggleMusic() {
  if (!musicAvailable_) return;
  musicOn_ = !musicOn_;
  if (ambiancesonore1_) ambiancesonore1_->setChecked(!ambiancesonore1_->isChecked());
  // Resuming goes through Play, which continues from the paused position.
  if (musicOn_) {
    if (!Quiet()) player_.Play();
  } else {
    player_.Pause();
  }
}

void Music::Hush(bool hushed) { Quieten(hushed_, hushed); }

void Music::Rest(bool asleep) { Quieten(asleep_, asleep); }

// `reason` refers to `hushed_` or `asleep_`, so comparing Quiet() before and after the write shows
// whether the combined hold changed. With `hushed_` set, Rest(true) and then Hush(false) leave the
// player alone; the following Rest(false) resumes it.
void Music::Quieten(bool& reason, bool on) {
  const bool was = Quiet();
  reason = on;
  if (was == Quiet() || !musicAvailable_ || !musicOn_ || !player_.IsOpen()) return;
  if (on) player_.Pause();
  else player_.Play();
}

void Music::StopMusic() {
  if (musicAvailable_ && player_.IsOpen()) player_.Stop();
}

void Music::MPNotify() {
  if (musicOn_ && musicAvailable_) {
    // Rewinds even under a hold, so that the later release starts the track from its beginning.
    player_.Rewind();
    if (!Quiet()) player_.Play();
  }
}

}  // namespace kalivue
