// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QPointer>

#include "music/MediaPlayer.h"

namespace kalivue {

// The background music: the show's one sound track, looped for the whole
// run, paused and resumed by the menu item "&Ambiance sonore" and the control
// bar's music button. Works over the two music fields of the show state,
// MusicOn and MusicAvailable, which it is given by reference (it needs
// nothing else of the show state):
//   Music music(state.MusicOn, state.MusicAvailable, player);
//
// UI thread only. The player's OnNotify is wired to MPNotify here, which
// reports its own failures. Failures of the other operations propagate to
// the caller, whose handler boundary shows them.
class Music {
 public:
  Music(bool& musicOn, bool& musicAvailable, MediaPlayer& player);
  ~Music();
  Music(const Music&) = delete;
  Music& operator=(const Music&) = delete;

  // The show menu's item: shown or hidden, and checked while the music is on.
  void SetAmbiancesonore1(QAction* item) { ambiancesonore1_ = item; }
  // Enables or disables the control bar's music button `Bmus`.
  void SetBmusEnabler(std::function<void(bool enabled)> enable) { setBmusEnabled_ = std::move(enable); }

  // Run once, at the show screen's first paint. `soundFiles` is the working
  // folder's sound list FS, in its order; the first entry is the track,
  // opened by its bare name against the current directory. Without an entry
  // the music is disabled for the run. A track that cannot be opened throws
  // MediaError, leaving the music marked on. With `play` false the track is
  // opened but left silent, the music marked off, until it is toggled on.
  void SetUpMusic(const std::vector<std::string>& soundFiles, bool play = true);
  // Pauses or resumes the track (menu item and bar button). Throws
  // NoTrackOpenError when the track failed to open.
  void ToggleMusic();
  // Gives way to a clip's sound: the track pauses while `hushed`, and goes
  // on where it was once it is not, if the music is on then. Neither
  // MusicOn nor the mark changes: a toggle meanwhile takes effect as the
  // clip falls silent.
  void Hush(bool hushed);
  // The same while the frame sleeps, apart from the clip's: the track goes
  // on once neither holds it.
  void Rest(bool asleep);
  // Stops the track at quit; MusicOn keeps its value.
  void StopMusic();
  // The player's notification: the track has played to its end.
  void MPNotify();

 private:
  void SetMark(bool checked);
  bool Quiet() const { return hushed_ || asleep_; }
  void Quieten(bool& reason, bool on);

  bool& musicOn_;
  bool& musicAvailable_;
  MediaPlayer& player_;
  QPointer<QAction> ambiancesonore1_;
  std::function<void(bool)> setBmusEnabled_;
  bool hushed_ = false;  // by a clip's sound
  bool asleep_ = false;
};

}  // namespace kalivue
