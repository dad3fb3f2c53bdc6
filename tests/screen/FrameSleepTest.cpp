// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's sleep on a clock the test sets: it falls asleep and wakes with
// its schedule and the viewer's gestures, and asks the display's power each
// time.
#include "screen/FrameSleep.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QTimeZone>

#include "support/FakeDisplayPower.h"

namespace kalivue {
namespace {

QDateTime Paris(int day, int hour, int minute) {
  return QDateTime(QDate(2026, 12, day), QTime(hour, minute), QTimeZone("Europe/Paris"));
}

class FrameSleepTest : public ::testing::Test {
 protected:
  explicit FrameSleepTest(const char* schedule = "07:00-23:00")
      : asked_(std::make_shared<std::vector<bool>>()),
        sleep_(
            AwakeClock(AwakeSchedule::Parse(schedule)),
            [this] { return std::make_unique<testing::FakeDisplayPower>(asked_); }, [this] { return now_; }) {
    sleep_.SetDarkDelays(0, 0);
    QObject::connect(&sleep_, &FrameSleep::Changed, [this](bool asleep) { changed_.push_back(asleep); });
    QObject::connect(&sleep_, &FrameSleep::Notice, [this](const QString& text) { notices_.push_back(text); });
  }

  // The clock moves on to `when`, and the frame looks when its timer says.
  void LookAt(const QDateTime& when) {
    ASSERT_TRUE(sleep_.NextLook().isValid());
    ASSERT_LE(sleep_.NextLook(), now_.addSecs(60));
    now_ = when;
    sleep_.Look();
    QCoreApplication::processEvents();
  }
  // The display's asks, once the fade's wait is over.
  std::vector<bool> Asked() {
    QCoreApplication::processEvents();
    return *asked_;
  }
  QString LastNotice() const { return notices_.empty() ? QString() : notices_.back(); }

  QDateTime now_ = Paris(18, 22, 0);  // a Friday
  std::shared_ptr<std::vector<bool>> asked_;
  FrameSleep sleep_;
  std::vector<bool> changed_;
  std::vector<QString> notices_;
};

TEST_F(FrameSleepTest, SleepsAtTheScheduleEndAndWakesAtItsStart) {
  sleep_.Look();
  EXPECT_FALSE(sleep_.Asleep());
  EXPECT_TRUE(changed_.empty());
  LookAt(Paris(18, 22, 59));
  EXPECT_EQ(sleep_.NextLook(), Paris(18, 23, 0));  // at the turn, not a minute later
  LookAt(Paris(18, 23, 0));
  EXPECT_TRUE(sleep_.Asleep());
  EXPECT_EQ(Asked(), std::vector<bool>{false});
  // Asleep, it still looks once a minute: a clock set by the network or a
  // suspend are caught at the next look.
  LookAt(Paris(18, 23, 1));
  EXPECT_EQ(sleep_.NextLook(), Paris(18, 23, 2));
  LookAt(Paris(19, 7, 0));
  EXPECT_FALSE(sleep_.Asleep());
  EXPECT_EQ(Asked(), (std::vector<bool>{false, true}));
  EXPECT_EQ(changed_, (std::vector<bool>{true, false}));
  EXPECT_TRUE(notices_.empty());  // nobody there to read one
}

TEST_F(FrameSleepTest, AGestureWakesItForAWhileAndTheMenuPutsItToSleep) {
  now_ = Paris(18, 23, 30);
  sleep_.Look();
  ASSERT_TRUE(sleep_.Asleep());
  EXPECT_EQ(Asked(), std::vector<bool>{false});
  sleep_.WakeUp();
  EXPECT_FALSE(sleep_.Asleep());
  EXPECT_EQ(LastNotice(), QStringLiteral("Mise en veille à 23:45"));
  // Someone still there at 23:40 keeps it awake fifteen minutes from then.
  LookAt(Paris(18, 23, 40));
  sleep_.WakeUp();
  EXPECT_EQ(notices_.size(), 1U);
  LookAt(Paris(18, 23, 54));
  EXPECT_FALSE(sleep_.Asleep());
  LookAt(Paris(18, 23, 55));
  EXPECT_TRUE(sleep_.Asleep());

  // Awake by day, "sleep now" lasts until the schedule's next waking.
  LookAt(Paris(19, 9, 0));
  ASSERT_FALSE(sleep_.Asleep());
  sleep_.SleepNow();
  EXPECT_TRUE(sleep_.Asleep());
  EXPECT_EQ(LastNotice(), QStringLiteral("En veille, réveil demain à 07:00"));
  EXPECT_EQ(Asked(), (std::vector<bool>{false, true, false, true, false}));
  LookAt(Paris(19, 23, 0));
  EXPECT_TRUE(sleep_.Asleep());
  LookAt(Paris(20, 7, 0));
  EXPECT_FALSE(sleep_.Asleep());
  EXPECT_EQ(Asked(), (std::vector<bool>{false, true, false, true, false, true}));
}

// The display goes dark once the picture has faded, and not at all when
// the frame wakes before.
TEST_F(FrameSleepTest, TheDisplayGoesDarkAfterTheFade) {
  sleep_.SetDarkDelays(60000, 60000);
  sleep_.Look();
  sleep_.SleepNow();
  sleep_.WakeUp();
  EXPECT_EQ(Asked(), std::vector<bool>{true});
  sleep_.SetDarkDelays(0, 0);
  sleep_.SleepNow();
  EXPECT_EQ(Asked(), (std::vector<bool>{true, false}));
}

// Without a schedule it never sleeps by itself and keeps no timer; the
// gestures still work, the sleep lasting until the next wake.
class FrameSleepWithoutScheduleTest : public ::testing::Test {};

TEST_F(FrameSleepWithoutScheduleTest, OnlyAGestureChangesIt) {
  auto asked = std::make_shared<std::vector<bool>>();
  QDateTime now = Paris(18, 3, 0);
  FrameSleep sleep(
      AwakeClock(), [asked] { return std::make_unique<testing::FakeDisplayPower>(asked); }, [&now] { return now; });
  sleep.Look();
  EXPECT_FALSE(sleep.Asleep());
  EXPECT_FALSE(sleep.NextLook().isValid());
  sleep.WakeUp();
  EXPECT_FALSE(sleep.NextLook().isValid());
  sleep.SleepNow();
  EXPECT_TRUE(sleep.Asleep());
  EXPECT_FALSE(sleep.NextLook().isValid());
  now = now.addDays(3);
  sleep.Look();
  EXPECT_TRUE(sleep.Asleep());
  sleep.WakeUp();
  EXPECT_FALSE(sleep.Asleep());
  EXPECT_EQ(asked->back(), true);
}

}  // namespace
}  // namespace kalivue
