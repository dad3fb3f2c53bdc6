// SPDX-License-Identifier: GPL-3.0-or-later
// Asleep or awake, told from the wall-clock time alone: the caller's looks,
// the viewer's gestures, and clocks that jump.
#include "show/AwakeClock.h"

#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <vector>

#include <QTimeZone>

namespace kalivue {
namespace {

// Paris's wall clock, which changes to summer time.
QDateTime Paris(int year, int month, int day, int hour, int minute, int second = 0) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone("Europe/Paris"));
}

AwakeClock Daytime() { return AwakeClock(AwakeSchedule::Parse("07:00-23:00")); }

TEST(AwakeClockTest, TheCallerLooksOnceAMinuteAndWakesOnTime) {
  const AwakeClock clock = Daytime();
  // The night summer time starts: the caller follows nextLook from 23:30.
  QDateTime now = Paris(2026, 3, 28, 23, 30);
  AwakeClock::State state = clock.At(now);
  ASSERT_FALSE(state.awake);
  EXPECT_EQ(state.change, Paris(2026, 3, 29, 7, 0));
  int looks = 0;
  while (!state.awake) {
    ASSERT_GT(state.nextLook, now);
    ASSERT_LE(state.nextLook, now.addSecs(60));
    now = state.nextLook;
    state = clock.At(now);
    ++looks;
  }
  EXPECT_EQ(now, Paris(2026, 3, 29, 7, 0));
  EXPECT_EQ(looks, 6 * 60 + 30);  // 6 h 30 between 23:30 and 07:00 that night
  EXPECT_EQ(state.change, Paris(2026, 3, 29, 23, 0));
  // Awake, it looks once a minute too, and exactly at the turn.
  EXPECT_EQ(clock.At(Paris(2026, 3, 29, 22, 59, 30)).nextLook, Paris(2026, 3, 29, 23, 0));
}

TEST(AwakeClockTest, ARangePastMidnightKeepsItAwakeIntoTheNextDay) {
  const AwakeClock clock(AwakeSchedule::Parse("fri 22:00-02:00"));
  EXPECT_TRUE(clock.At(Paris(2026, 12, 19, 1, 59)).awake);  // Saturday
  EXPECT_EQ(clock.At(Paris(2026, 12, 18, 23, 59)).change, Paris(2026, 12, 19, 2, 0));
  EXPECT_FALSE(clock.At(Paris(2026, 12, 19, 2, 0)).awake);
  EXPECT_EQ(clock.At(Paris(2026, 12, 19, 2, 0)).change, Paris(2026, 12, 25, 22, 0));
}

TEST(AwakeClockTest, AWakeUpLastsFifteenMinutesThenTheScheduleAgain) {
  AwakeClock clock = Daytime();
  clock.WakeUp(Paris(2026, 12, 18, 23, 30));
  EXPECT_TRUE(clock.At(Paris(2026, 12, 18, 23, 44, 59)).awake);
  EXPECT_EQ(clock.At(Paris(2026, 12, 18, 23, 30)).change, Paris(2026, 12, 18, 23, 45));
  const AwakeClock::State after = clock.At(Paris(2026, 12, 18, 23, 45));
  EXPECT_FALSE(after.awake);
  EXPECT_EQ(after.change, Paris(2026, 12, 19, 7, 0));

  // Woken just before the morning, it stays awake through the day.
  clock.WakeUp(Paris(2026, 12, 19, 6, 50));
  EXPECT_EQ(clock.At(Paris(2026, 12, 19, 6, 50)).change, Paris(2026, 12, 19, 23, 0));
  EXPECT_TRUE(clock.At(Paris(2026, 12, 19, 7, 10)).awake);
}

TEST(AwakeClockTest, SleepNowLastsUntilTheScheduleWakes) {
  AwakeClock clock = Daytime();
  clock.SleepNow(Paris(2026, 12, 18, 12, 0));
  const AwakeClock::State asleep = clock.At(Paris(2026, 12, 18, 12, 0));
  EXPECT_FALSE(asleep.awake);
  EXPECT_EQ(asleep.change, Paris(2026, 12, 19, 7, 0));
  EXPECT_FALSE(clock.At(Paris(2026, 12, 18, 22, 0)).awake);  // in the schedule's hours
  EXPECT_TRUE(clock.At(Paris(2026, 12, 19, 7, 0)).awake);
  EXPECT_EQ(clock.At(Paris(2026, 12, 19, 7, 0)).change, Paris(2026, 12, 19, 23, 0));

  // A wake-up undoes it; past its spell, the schedule's day goes on.
  clock.SleepNow(Paris(2026, 12, 19, 12, 0));
  clock.WakeUp(Paris(2026, 12, 19, 12, 5));
  EXPECT_TRUE(clock.At(Paris(2026, 12, 19, 12, 30)).awake);
}

TEST(AwakeClockTest, WithoutScheduleOnlyGesturesPutItToSleep) {
  AwakeClock clock;
  const AwakeClock::State state = clock.At(Paris(2026, 12, 18, 3, 0));
  EXPECT_TRUE(state.awake);
  EXPECT_FALSE(state.change);
  EXPECT_EQ(state.nextLook, Paris(2026, 12, 18, 3, 1));
  clock.SleepNow(Paris(2026, 12, 18, 3, 0));
  EXPECT_FALSE(clock.At(Paris(2026, 12, 20, 3, 0)).awake);  // until a wake-up
  EXPECT_FALSE(clock.At(Paris(2026, 12, 20, 3, 0)).change);
  clock.WakeUp(Paris(2026, 12, 20, 3, 0));
  EXPECT_TRUE(clock.At(Paris(2026, 12, 20, 4, 0)).awake);
  EXPECT_FALSE(clock.At(Paris(2026, 12, 20, 4, 0)).change);
}

TEST(AwakeClockTest, AClockThatJumpsGivesTheRightStateAtTheNextLook) {
  // A board without a clock starts in 1970, at night in Paris, and is set by
  // the network to noon: the look after the jump is awake.
  AwakeClock clock = Daytime();
  const QDateTime boot = QDateTime::fromSecsSinceEpoch(5, QTimeZone("Europe/Paris"));
  EXPECT_FALSE(clock.At(boot).awake);
  clock.SleepNow(boot);  // a sleep asked before the jump is over by then
  EXPECT_TRUE(clock.At(Paris(2026, 12, 18, 12, 0)).awake);

  // A wake-up, then the clock set back before it: the gesture is forgotten
  // and the schedule rules.
  clock.WakeUp(Paris(2026, 12, 18, 23, 30));
  EXPECT_FALSE(clock.At(Paris(2026, 12, 18, 23, 10)).awake);
  EXPECT_TRUE(clock.At(Paris(2026, 12, 18, 23, 31)).awake);
  // So is a sleep, set back into the day.
  clock.SleepNow(Paris(2026, 12, 18, 20, 0));
  EXPECT_TRUE(clock.At(Paris(2026, 12, 18, 19, 0)).awake);
  // A jump forward past the sleep's end: the schedule's state at once.
  EXPECT_FALSE(clock.At(Paris(2026, 12, 25, 23, 30)).awake);
  EXPECT_TRUE(clock.At(Paris(2026, 12, 26, 7, 30)).awake);
}

TEST(AwakeClockTest, TheNoticeSaysWhenItSleepsOrWakes) {
  const QDateTime friday = Paris(2026, 12, 18, 12, 0);
  const auto state = [](bool awake, std::optional<QDateTime> change) {
    return AwakeClock::State{awake, std::move(change), QDateTime()};
  };
  const std::vector<std::pair<AwakeClock::State, QString>> cases = {
      {state(true, Paris(2026, 12, 18, 23, 0)), QStringLiteral("Mise en veille à 23:00")},
      {state(true, Paris(2026, 12, 19, 2, 0)), QStringLiteral("Mise en veille demain à 02:00")},
      {state(false, Paris(2026, 12, 21, 7, 0)), QStringLiteral("En veille, réveil lundi à 07:00")},
      {state(false, Paris(2026, 12, 28, 7, 0)), QStringLiteral("En veille, réveil le 28/12 à 07:00")},
      {state(false, std::nullopt), QStringLiteral("En veille jusqu'à la prochaine touche")},
      {state(true, std::nullopt), QString()},
      // Told on the wall clock of `now`, whatever the zone of the change.
      {state(true, Paris(2026, 12, 18, 23, 0).toUTC()), QStringLiteral("Mise en veille à 23:00")},
  };
  for (const auto& [given, notice] : cases) EXPECT_EQ(AwakeNotice(given, friday), notice);
}

}  // namespace
}  // namespace kalivue
