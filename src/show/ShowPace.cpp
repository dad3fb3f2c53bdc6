// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/ShowPace.h"

#include <utility>

namespace kalivue {

ShowPace::ShowPace(ShowTimer& timer1, DelayMarks& marks) : timer1_(timer1), marks_(marks) {}

void ShowPace::OnTick(std::function<void()> tick) {
  tick_ = std::move(tick);
  timer1_.OnTimer = [this] { Ticked(); };
}

void ShowPace::Ticked() {
  if (mode_ == PaceState::WaitingForContent) {
    // The delay is over; the content goes on.
    Change([this] { delayOver_ = true; });
    return;
  }
  if (tick_) tick_();
}

int ShowPace::Delay() const {
  int interval = quickFrom_ ? quickFrom_ : timer1_.Interval();
  if (mode_ == PaceState::Manual) interval = savedDelay_;
  // Between a start and its first slide the timer counts the start's 100 ms.
  return interval == kStartDelay || interval <= 0 ? autoDelay_ : interval;
}

PaceState ShowPace::State() const {
  if (asleep_ && mode_ != PaceState::Stopped) return PaceState::Asleep;
  return mode_;
}

bool ShowPace::ReadsAhead() const {
  // Before the start too: the first picture is decoded while the window comes up.
  return !asleep_ && mode_ != PaceState::Paused && mode_ != PaceState::Stopped;
}

void ShowPace::Change(const std::function<void()>& change) {
  const bool readAhead = ReadsAhead();
  const bool paused = mode_ == PaceState::Paused;
  change();
  // The quick tick after a content's end is for the running show's next
  // slide alone: anything else puts the delay back first.
  if (quickFrom_ && (held_ || asleep_ || mode_ != PaceState::Running))
    timer1_.SetInterval(std::exchange(quickFrom_, 0));
  const bool counting = mode_ == PaceState::Running || mode_ == PaceState::Manual ||
                        (mode_ == PaceState::WaitingForContent && !delayOver_);
  timer1_.SetEnabled(!asleep_ && !held_ && counting);
  if (paused != (mode_ == PaceState::Paused) && pauseListener_) pauseListener_(!paused);
  if (!readAhead && ReadsAhead() && goingOn_) goingOn_();
}

std::optional<int> ShowPace::DelayOf(int interval) const {
  const int seconds = (interval - transitionMs_) / 1000;
  if (interval <= 0 || Interval(seconds) != interval || !IsDelay(seconds)) return std::nullopt;
  return seconds;
}

void ShowPace::SetTransitionTime(int seconds) {
  if (!IsTransitionTime(seconds) || seconds * 1000 == transitionMs_) return;
  // The delays in force keep their seconds; their intervals follow.
  const std::optional<int> automatic = DelayOf(autoDelay_);
  const std::optional<int> saved = DelayOf(savedDelay_);
  const std::optional<int> counting = DelayOf(quickFrom_ ? quickFrom_ : timer1_.Interval());
  transitionMs_ = seconds * 1000;
  if (automatic) autoDelay_ = Interval(*automatic);
  if (saved) savedDelay_ = Interval(*saved);
  // Manual mode counts its ten minutes, and a show not started its design's
  // interval: neither is a delay.
  if (!counting || mode_ == PaceState::Manual || mode_ == PaceState::NotStarted || mode_ == PaceState::Stopped) return;
  if (quickFrom_) quickFrom_ = Interval(*counting);
  else timer1_.SetInterval(Interval(*counting));
}

void ShowPace::TakeDefaultDelay(int seconds) {
  if (!IsDelay(seconds)) seconds = kDefaultDelaySeconds;
  autoDelay_ = Interval(seconds);
  MarkDelay(marks_, seconds);
}

void ShowPace::Start() {
  for (const DelayEntry& entry : kDelayTable)
    if (marks_.IsMarked(entry.item)) autoDelay_ = Interval(entry.seconds);
  if (const std::optional<int> other = marks_.OtherDelayMarked()) autoDelay_ = Interval(*other);
  quickFrom_ = 0;
  timer1_.SetInterval(kStartDelay);
  Change([this] {
    if (mode_ != PaceState::Manual) mode_ = PaceState::Running;
    contentPending_ = false;
    delayOver_ = false;
    held_ = false;
  });
}

void ShowPace::UseAutoDelay() {
  quickFrom_ = 0;
  timer1_.SetInterval(autoDelay_);
}

void ShowPace::Hold() {
  Change([this] {
    held_ = true;
    if (mode_ == PaceState::WaitingForContent) mode_ = PaceState::Running;
    contentPending_ = false;
    delayOver_ = false;
  });
}

void ShowPace::Resume() {
  Change([this] { held_ = false; });
}

void ShowPace::Stop() {
  Change([this] { mode_ = PaceState::Stopped; });
}

bool ShowPace::TogglePause() {
  if (asleep_) return Paused();
  switch (mode_) {
    case PaceState::Running:
    case PaceState::WaitingForContent:
      if (held_) return false;  // a page in production
      Change([this] {
        contentPending_ = mode_ == PaceState::WaitingForContent;
        mode_ = PaceState::Paused;
      });
      break;
    case PaceState::Paused:
      Change([this] {
        mode_ = std::exchange(contentPending_, false) ? PaceState::WaitingForContent : PaceState::Running;
      });
      break;
    default: break;
  }
  return Paused();
}

void ShowPace::WaitForContent() {
  Change([this] {
    if (mode_ == PaceState::Running) mode_ = PaceState::WaitingForContent;
    else if (mode_ == PaceState::Paused) contentPending_ = true;
  });
}

void ShowPace::ContentEnded() {
  Change([this] {
    if (mode_ == PaceState::WaitingForContent) {
      mode_ = PaceState::Running;
      // Past its delay the slide ends now; else when the delay's countdown,
      // still running, ends.
      if (std::exchange(delayOver_, false) && !quickFrom_) {
        quickFrom_ = timer1_.Interval();
        timer1_.SetInterval(kContentEndDelay);
      }
    }
    contentPending_ = false;
  });
}

void ShowPace::Sleep() {
  if (asleep_) return;
  Change([this] { asleep_ = true; });
  if (asleepListener_) asleepListener_(true);
}

void ShowPace::Wake() {
  if (!asleep_) return;
  Change([this] { asleep_ = false; });
  if (asleepListener_) asleepListener_(false);
}

void ShowPace::ChooseDelay(int seconds) {
  if (!IsDelay(seconds)) return;
  quickFrom_ = 0;
  timer1_.SetInterval(Interval(seconds));
  MarkDelay(marks_, seconds);
  Change([this] {
    if (mode_ == PaceState::Manual) mode_ = PaceState::Running;
  });
}

void ShowPace::EnterManualMode() {
  // The bar steps through the pictures itself; a pause ends with it.
  Change([this] {
    if (mode_ != PaceState::Stopped) mode_ = PaceState::Manual;
    contentPending_ = false;
    delayOver_ = false;
  });
  savedDelay_ = timer1_.Interval();
  timer1_.SetInterval(kManualDelay);
  MarkOnly(marks_, RadioItem::dm);
}

void ShowPace::RestoreSavedDelay() {
  quickFrom_ = 0;
  timer1_.SetInterval(savedDelay_);
  if (const std::optional<int> delay = DelayOf(savedDelay_)) MarkDelay(marks_, *delay);
  else MarkOnly(marks_, std::nullopt);
  Change([this] {
    if (mode_ == PaceState::Manual) mode_ = PaceState::Running;
  });
}

}  // namespace kalivue
