// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "show/DelayTable.h"
#include "show/ShowTimer.h"

namespace kalivue {

// What the show is doing, as its pace sees it.
enum class PaceState {
  NotStarted,         // before the first start
  Running,            // the automatic show: a picture every delay
  Paused,             // the picture stays until the show goes on again
  Manual,             // manual mode: the bar steps, ten minutes between ticks
  WaitingForContent,  // the slide's content (a clip, an animation) holds the pace until it ends
  Asleep,             // no timer, no read-ahead, no decode until woken
  Stopped,            // a quit: the show ends once no page is produced
};

// The pace of the show: what it is doing (PaceState), Timer1's interval and
// switch, the delay saved on entering manual mode, the delay the show takes
// at its first slide, and the marks of the menu's delay items. This class
// alone writes them, with values from the delay table; the show screen's
// handlers, the sequencer and the control bar ask it.
//
// Timer1 ticks exactly while the show is running or in manual mode, awake,
// and no page is in production; while the slide's content holds the pace it
// counts the slide's delay once, and its tick is held back. It restarts its countdown whenever its
// interval or switch changes to a new value, so each call below restarts it
// exactly when the value it sets differs from the one in force.
//
// UI thread only, and so are the functions it is handed. The timer and the
// marks must outlive it.
class ShowPace {
 public:
  ShowPace(ShowTimer& timer1, DelayMarks& marks);
  ShowPace(const ShowPace&) = delete;
  ShowPace& operator=(const ShowPace&) = delete;

  // Who handles Timer1's ticks: the sequencer.
  void OnTick(std::function<void()> tick);
  // Who reads ahead once the show goes on after a pause or a sleep (the
  // sequencer): nothing is read ahead meanwhile.
  void OnGoingOn(std::function<void()> goingOn) { goingOn_ = std::move(goingOn); }
  // Who stops what moves on screen while the show sleeps (the view): told
  // true as it falls asleep, false as it wakes.
  void OnAsleep(std::function<void(bool asleep)> asleep) { asleepListener_ = std::move(asleep); }
  // Who holds still what plays on screen while the show is paused (the
  // view's clip): told true as a pause begins, false as it ends, however
  // it ends.
  void OnPause(std::function<void(bool paused)> paused) { pauseListener_ = std::move(paused); }

  PaceState State() const;
  bool Running() const { return State() == PaceState::Running; }
  bool Paused() const { return State() == PaceState::Paused; }
  bool Stopped() const { return State() == PaceState::Stopped; }
  // Whether the pictures coming next may be read ahead and decoded: not
  // while paused, asleep or stopped.
  bool ReadsAhead() const;

  // How long the pages' transitions last: every delay's interval is its
  // seconds and this. A change puts the delays in force at their new
  // intervals, the countdown restarted.
  void SetTransitionTime(int seconds);
  int Interval(int delaySeconds) const { return delaySeconds * 1000 + transitionMs_; }

  // The first paint: the default delay (or the one remembered) marked, its
  // interval the automatic delay.
  void TakeDefaultDelay(int seconds = kDefaultDelaySeconds);
  // A start of the show: the automatic delay taken from the marked delay
  // (kept when none is), then the show running (a pause ends; manual
  // mode stays), the first tick 100 ms away.
  void Start();
  // The first slide after a start: the automatic delay in force from now on.
  void UseAutoDelay();

  // A page in production: the timer off, then on again once the page is
  // handed over, so the next tick comes one full interval after it. A new
  // page ends a wait for the previous slide's content.
  void Hold();
  void Resume();
  // A quit command: the timer off for good. The show ends once no page is
  // produced.
  void Stop();

  // Pauses the automatic show (the timer off until the next toggle, whatever pages
  // are stepped through meanwhile), or lets it go on, the next tick one full
  // interval later. Returns whether it is paused now. Manual mode has no
  // automatic show to pause, nor has a show asleep, stopped, not started, or
  // producing a page: nothing changes.
  bool TogglePause();

  // The slide on screen (a clip that plays to its end) lasts as long as its
  // content, and at least the delay: called once its page is handed over.
  // The delay's tick is held back until ContentEnded; the next tick comes
  // then, within kContentEndDelay once the delay is over, else when it is.
  // Paused, the show waits for it once it goes on; manual mode does not
  // wait.
  void WaitForContent();
  void ContentEnded();

  // The frame goes to sleep: no tick, nothing read ahead, until Wake, which
  // takes the show back to what it was doing (the next tick one full
  // interval later) and has the next picture read ahead at once.
  void Sleep();
  void Wake();

  // A delay of the menu: its interval in force and its mark alone.
  void ChooseDelay(int seconds);
  // Manual mode's entry: a pause ended, the interval in force saved, ten
  // minutes in force, the mark on `dm` alone.
  void EnterManualMode();
  // Every close of the control bar: the saved interval back in force, and
  // the mark on its delay alone (on none when it is no delay's);
  // manual mode gives way to the automatic show.
  void RestoreSavedDelay();

  int SavedDelay() const { return savedDelay_; }
  int AutoDelay() const { return autoDelay_; }
  // The automatic show's delay between two slides in force (the one manual
  // mode goes back to): what a clip's slide lasts at least.
  int Delay() const;

 private:
  // Runs one change of the state, then switches the timer to match and
  // reads ahead if the show has just gone on.
  void Change(const std::function<void()>& change);

  void Ticked();
  // The delay whose interval is `interval`, if any.
  std::optional<int> DelayOf(int interval) const;

  ShowTimer& timer1_;
  DelayMarks& marks_;
  std::function<void()> tick_;
  std::function<void()> goingOn_;
  std::function<void(bool)> asleepListener_;
  std::function<void(bool)> pauseListener_;
  int transitionMs_ = kDefaultTransitionTime * 1000;
  int savedDelay_ = 0;                      // 0 until manual mode is first entered
  int autoDelay_ = 0;                       // 0 until the first paint
  PaceState mode_ = PaceState::NotStarted;  // what the show does while awake: never Asleep
  bool contentPending_ = false;             // paused while the content held the pace
  bool asleep_ = false;
  bool held_ = false;       // a page in production
  bool delayOver_ = false;  // the slide's delay ran out while its content held the pace
  int quickFrom_ = 0;       // while the tick after a content's end is due: the interval it stands in for
};

}  // namespace kalivue
