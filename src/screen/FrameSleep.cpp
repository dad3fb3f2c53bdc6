// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/FrameSleep.h"

#include <algorithm>
#include <utility>

namespace kalivue {
namespace {

// A look that comes a little early (a coarse timer) looks again this soon.
constexpr qint64 kShortestLookMs = 250;

}  // namespace

FrameSleep::FrameSleep(AwakeClock clock, PowerMaker makePower, Clock now, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), makePower_(std::move(makePower)), now_(std::move(now)) {
  // Asleep, the process wakes for these looks alone: a second early or late
  // matters less than waking the machine for nothing.
  look_.setSingleShot(true);
  look_.setTimerType(Qt::VeryCoarseTimer);
  connect(&look_, &QTimer::timeout, this, &FrameSleep::Look);
  dark_.setSingleShot(true);
  connect(&dark_, &QTimer::timeout, this, [this] { SetDisplayOn(false); });
}

void FrameSleep::SetDarkDelays(int afterMs, int afterGestureMs) {
  darkAfterMs_ = afterMs;
  darkAfterGestureMs_ = afterGestureMs;
}

void FrameSleep::SetSchedule(std::optional<AwakeSchedule> schedule) {
  clock_ = AwakeClock(std::move(schedule));
  Look();
}

void FrameSleep::Look() {
  const QDateTime now = now_();
  const AwakeClock::State state = clock_.At(now);
  if (state.awake == asleep_) Become(!state.awake, false);
  // Without a schedule only a gesture changes anything, and it looks itself.
  if (!clock_.Schedule() && !state.change) {
    look_.stop();
    nextLook_ = QDateTime();
    return;
  }
  nextLook_ = state.nextLook;
  look_.start(static_cast<int>(
      std::clamp(now.msecsTo(state.nextLook), kShortestLookMs, qint64{1000} * AwakeClock::kLookEvery.count())));
}

void FrameSleep::WakeUp() {
  if (!asleep_) {
    // Someone is there, in a spell the schedule would sleep through: it
    // lasts from their last gesture, without a word. Without a schedule a
    // move of the pointer costs nothing.
    if (!clock_.Schedule()) return;
    const QDateTime now = now_();
    if (!clock_.Schedule()->AwakeAt(now)) {
      clock_.WakeUp(now);
      Look();
    }
    return;
  }
  Gesture([this](const QDateTime& now) { clock_.WakeUp(now); });
}

void FrameSleep::SleepNow() {
  if (asleep_) return;
  Gesture([this](const QDateTime& now) { clock_.SleepNow(now); });
}

void FrameSleep::Gesture(const std::function<void(const QDateTime&)>& gesture) {
  const QDateTime now = now_();
  gesture(now);
  const AwakeClock::State state = clock_.At(now);
  if (state.awake == asleep_) Become(!state.awake, true);
  const QString notice = AwakeNotice(state, now);
  if (!notice.isEmpty()) emit Notice(notice);
  Look();
}

void FrameSleep::SetDisplayOn(bool on) {
  if (!power_ && makePower_) power_ = makePower_();
  if (power_) power_->SetDisplayOn(on);
}

void FrameSleep::Become(bool asleep, bool byGesture) {
  asleep_ = asleep;
  if (asleep) {
    dark_.start(byGesture ? darkAfterGestureMs_ : darkAfterMs_);
  } else {
    dark_.stop();
    SetDisplayOn(true);
  }
  emit Changed(asleep);
}

}  // namespace kalivue
