// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/AwakeClock.h"

#include <utility>

namespace kalivue {

AwakeClock::AwakeClock(std::optional<AwakeSchedule> schedule) : schedule_(std::move(schedule)) {}

std::optional<QDateTime> AwakeClock::ScheduledChange(const QDateTime& after) const {
  return schedule_ ? schedule_->NextChange(after) : std::nullopt;
}

AwakeClock::State AwakeClock::At(const QDateTime& now) const {
  State state;
  // A gesture made "later" than now was made before the clock was set back.
  const bool inForce = gesture_ != Gesture::None && gestureAt_ <= now && (!gestureEnd_ || now < *gestureEnd_);
  if (inForce && gesture_ == Gesture::Sleep) {
    state.awake = false;
    state.change = gestureEnd_;
  } else if (inForce) {
    state.awake = true;
    // Past the spell, the schedule may keep it awake for longer.
    state.change = ScheduledAwake(*gestureEnd_) ? ScheduledChange(*gestureEnd_) : gestureEnd_;
  } else {
    state.awake = ScheduledAwake(now);
    state.change = ScheduledChange(now);
  }
  state.nextLook = now.addSecs(kLookEvery.count());
  if (state.change && *state.change < state.nextLook) state.nextLook = *state.change;
  return state;
}

void AwakeClock::WakeUp(const QDateTime& now) {
  gesture_ = Gesture::Wake;
  gestureAt_ = now;
  gestureEnd_ = now.addSecs(std::chrono::seconds(kWakeSpell).count());
}

void AwakeClock::SleepNow(const QDateTime& now) {
  gesture_ = Gesture::Sleep;
  gestureAt_ = now;
  gestureEnd_ = schedule_ ? schedule_->NextWake(now) : std::nullopt;
}

}  // namespace kalivue
