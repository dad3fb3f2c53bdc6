// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "show/DelayTable.h"
#include "show/ShowTimer.h"

namespace kalivue {

// The pace of the show: Timer1's interval and switch, the delay saved on
// entering manual mode, the delay the show takes at its first slide, and the
// marks of the menu's delay items. This class alone writes them, with values
// from the delay table; the show screen's handlers, the sequencer and the
// control bar ask it.
//
// Timer1 restarts its countdown whenever its interval or switch changes to a
// new value, so each call below restarts it exactly when the value it sets
// differs from the one in force.
//
// UI thread only. The timer and the marks must outlive it.
class ShowPace {
 public:
  ShowPace(ShowTimer& timer1, DelayMarks& marks);
  ShowPace(const ShowPace&) = delete;
  ShowPace& operator=(const ShowPace&) = delete;

  // Who handles Timer1's ticks: the sequencer.
  void OnTick(std::function<void()> tick);

  // The first paint: the default delay item (or the one remembered) marked,
  // its interval the automatic delay.
  void TakeDefaultDelay(RadioItem item = kDefaultDelayItem);
  // A start of the show: the automatic delay taken from the marked delay
  // item (kept when none is), then the timer on, the first tick 100 ms away.
  void Start();
  // The first slide after a start: the automatic delay in force from now on.
  void UseAutoDelay();

  // A page in production: the timer off, then on again once the page is
  // handed over, so the next tick comes one full interval after it.
  void Hold();
  void Resume();
  // A quit command: the timer off. The show ends once no page is produced.
  void Stop();
  bool Running() const { return timer1_.Enabled() || paused_; }

  // Pauses the automatic show (the timer off until the next toggle, whatever pages
  // are stepped through meanwhile), or lets it go on, the next tick one full
  // interval later. Returns whether it is paused now. Manual mode has no
  // automatic show to pause: nothing changes.
  bool TogglePause();
  bool Paused() const { return paused_; }

  // A delay item of the menu: its interval in force and its mark alone.
  void ChooseDelay(RadioItem item);
  // Manual mode's entry: the interval in force saved, ten minutes in force,
  // the mark on `dm` alone.
  void EnterManualMode();
  // Every close of the control bar: the saved interval back in force, and
  // the mark on its delay item alone (on none when it is not in the table).
  void RestoreSavedDelay();

  int SavedDelay() const { return savedDelay_; }
  int AutoDelay() const { return autoDelay_; }

 private:
  ShowTimer& timer1_;
  DelayMarks& marks_;
  int savedDelay_ = 0;  // 0 until manual mode is first entered
  int autoDelay_ = 0;   // 0 until the first paint
  bool paused_ = false;
};

}  // namespace kalivue
