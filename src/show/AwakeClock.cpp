// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/AwakeClock.h"

#include <utility>

#include <QTimeZone>

namespace kalivue {

// Works out whether the frame is awake at a given time, from a schedule and the viewer's last
// gesture. WakeUp and SleepNow only record a gesture with its end, replacing the one before. At
// weighs it against the schedule and changes nothing, and AwakeNotice words the resulting State in
// French.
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
  // At 21:59:30 with a change due at 22:00:00, the next look is at 22:00:00, not 22:00:30.
  if (state.change && *state.change < state.nextLook) state.nextLook = *state.change;
  return state;
}

namespace {

// "à 07:00", "demain à 07:00", "lundi à 07:00", "le 25/12 à 07:00": the
// day as near as it is, on `now`'s wall clock.
QString When(const QDateTime& moment, const QDateTime& now) {
  static const char* const kDays[] = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};
  const QDateTime local = now.timeSpec() == Qt::LocalTime ? moment.toLocalTime() : moment.toTimeZone(now.timeZone());
  const qint64 days = now.date().daysTo(local.date());
  const QString at = QStringLiteral("à %1").arg(local.time().toString(QStringLiteral("HH:mm")));
  if (days == 0) return at;
  if (days == 1) return QStringLiteral("demain %1").arg(at);
  // Stops at six days, since seven would give today's own weekday name. Qt numbers Monday 1, hence
  // the - 1.
  if (days > 1 && days < 7) return QStringLiteral("%1 %2").arg(QLatin1String(kDays[local.date().dayOfWeek() - 1]), at);
  return QStringLiteral("le %1 %2").arg(local.date().toString(QStringLiteral("dd/MM")), at);
}

}  // namespace

QString AwakeNotice(const AwakeClock::State& state, const QDateTime& now) {
  if (state.awake) return state.change ? QStringLiteral("Mise en veille %1").arg(When(*state.change, now)) : QString();
  return state.change ? QStringLiteral("En veille, réveil %1").arg(When(*state.change, now))
                      : QStringLiteral("En veille jusqu'à la prochaine touche");
}

void AwakeClock::WakeUp(const QDateTime& now) {
  gesture_ = Gesture::Wake;
  gestureAt_ = now;
  // Woken at 23:00, the spell ends at 23:15; At already counts that instant as past it.
  gestureEnd_ = now.addSecs(std::chrono::seconds(kWakeSpell).count());
}

void AwakeClock::SleepNow(const QDateTime& now) {
  gesture_ = Gesture::Sleep;
  gestureAt_ = now;
  // Without a schedule there is no end, so At keeps the frame asleep until WakeUp replaces the
  // gesture.
  gestureEnd_ = schedule_ ? schedule_->NextWake(now) : std::nullopt;
}

}  // namespace kalivue
