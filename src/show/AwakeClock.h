// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>

#include <QDateTime>
#include <QString>

#include "base/AwakeSchedule.h"

namespace kalivue {

// Whether the frame is awake: its schedule, bent by the viewer's "wake up"
// (for a while) and "sleep now" (until the schedule's next waking).
//
// Every answer is worked out afresh from the wall-clock time it is given:
// nothing counts down from the start. After a suspend, a change to or from
// summer time or a clock set by the network, the next look gives the right
// state at once. A clock set back before a gesture forgets the gesture.
class AwakeClock {
 public:
  static constexpr std::chrono::minutes kWakeSpell{15};
  // The longest the caller waits between two looks.
  static constexpr std::chrono::seconds kLookEvery{60};

  struct State {
    bool awake = true;
    // When it sleeps (awake) or wakes (asleep) by itself; nothing: it stays
    // so until a gesture.
    std::optional<QDateTime> change;
    // When to ask again: the change, or a minute from now if sooner.
    QDateTime nextLook;
  };

  // No schedule: always awake, but for "sleep now" (which then lasts until
  // "wake up").
  explicit AwakeClock(std::optional<AwakeSchedule> schedule = std::nullopt);

  State At(const QDateTime& now) const;

  // A key, the pointer or the remote's Play: awake for kWakeSpell from now,
  // then the schedule again.
  void WakeUp(const QDateTime& now);
  // The remote's Stop or the menu: asleep until the schedule next wakes.
  void SleepNow(const QDateTime& now);

  const std::optional<AwakeSchedule>& Schedule() const { return schedule_; }

 private:
  bool ScheduledAwake(const QDateTime& when) const { return !schedule_ || schedule_->AwakeAt(when); }
  std::optional<QDateTime> ScheduledChange(const QDateTime& after) const;

  std::optional<AwakeSchedule> schedule_;
  enum class Gesture { None, Wake, Sleep };
  Gesture gesture_ = Gesture::None;
  QDateTime gestureAt_;
  std::optional<QDateTime> gestureEnd_;  // nothing: a sleep until a wake
};

// The notice a change of state shows for a moment, in French: when the
// frame sleeps or wakes next ("Réveil demain à 07:00"); empty when awake for
// good.
QString AwakeNotice(const AwakeClock::State& state, const QDateTime& now);

}  // namespace kalivue
