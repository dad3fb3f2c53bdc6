// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/ShowPace.h"

#include <utility>

namespace kalivue {

ShowPace::ShowPace(ShowTimer& timer1, DelayMarks& marks) : timer1_(timer1), marks_(marks) {}

void ShowPace::OnTick(std::function<void()> tick) { timer1_.OnTimer = std::move(tick); }

void ShowPace::TakeDefaultDelay(RadioItem item) {
  if (!DelayIntervalOf(item)) item = kDefaultDelayItem;
  autoDelay_ = *DelayIntervalOf(item);
  MarkOnly(marks_, item);
}

void ShowPace::Start() {
  for (const DelayEntry& entry : kDelayTable)
    if (marks_.IsMarked(entry.item)) autoDelay_ = entry.interval;
  paused_ = false;
  timer1_.SetInterval(kStartDelay);
  timer1_.SetEnabled(true);
}

void ShowPace::UseAutoDelay() { timer1_.SetInterval(autoDelay_); }

void ShowPace::Hold() { timer1_.SetEnabled(false); }

void ShowPace::Resume() {
  if (!paused_) timer1_.SetEnabled(true);
}

void ShowPace::Stop() {
  paused_ = false;
  timer1_.SetEnabled(false);
}

bool ShowPace::TogglePause() {
  if (marks_.IsMarked(RadioItem::dm)) return paused_;
  if (!paused_ && !timer1_.Enabled()) return false;  // a page in production or a show ended
  paused_ = !paused_;
  timer1_.SetEnabled(!paused_);
  return paused_;
}

void ShowPace::ChooseDelay(RadioItem item) {
  const std::optional<int> interval = DelayIntervalOf(item);
  if (!interval) return;
  timer1_.SetInterval(*interval);
  MarkOnly(marks_, item);
}

void ShowPace::EnterManualMode() {
  // The bar steps through the pictures itself; a pause ends with it.
  if (std::exchange(paused_, false)) timer1_.SetEnabled(true);
  savedDelay_ = timer1_.Interval();
  timer1_.SetInterval(kManualDelay);
  MarkOnly(marks_, RadioItem::dm);
}

void ShowPace::RestoreSavedDelay() {
  timer1_.SetInterval(savedDelay_);
  MarkOnly(marks_, DelayItemFor(savedDelay_));
}

}  // namespace kalivue
