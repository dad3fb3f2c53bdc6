// SPDX-License-Identifier: GPL-3.0-or-later
// The awake schedule's grammar, and its turns on a wall clock that changes
// to and from summer time.
#include "base/AwakeSchedule.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QTimeZone>

namespace kalivue {
namespace {

// "wed 07:30" in the week of Monday 2026-12-14, on UTC's clock.
QDateTime Probe(const std::string& text) {
  static const std::vector<std::string> days = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  int day = 0;
  while (days[static_cast<std::size_t>(day)] != text.substr(0, 3)) ++day;
  const QTime time = QTime::fromString(QString::fromStdString(text.substr(4)), QStringLiteral("HH:mm"));
  return QDateTime(QDate(2026, 12, 14).addDays(day), time, QTimeZone::utc());
}

TEST(AwakeScheduleTest, ReadsDaysRangesAndMidnight) {
  struct Case {
    const char* text;
    std::vector<std::pair<const char*, bool>> probes;
  };
  const std::vector<Case> cases = {
      {"07:00-23:00", {{"mon 06:59", false}, {"mon 07:00", true}, {"sun 22:59", true}, {"sun 23:00", false}}},
      {"mon-fri 06:30-08:15,17:00-23:30; sat,sun 08:00-23:59",
       {{"mon 06:30", true},
        {"mon 08:15", false},
        {"wed 12:00", false},
        {"fri 23:29", true},
        {"sat 07:59", false},
        {"sun 23:58", true},
        {"sun 23:59", false}}},
      // Spaces anywhere, any case, one-digit hours, a last ";".
      {"  MON - Fri 7:00 - 9:00 ;", {{"thu 08:00", true}, {"sat 08:00", false}, {"mon 09:00", false}}},
      // A day range over the week's end.
      {"fri-mon 10:00-11:00",
       {{"fri 10:30", true}, {"sun 10:30", true}, {"mon 10:30", true}, {"tue 10:30", false}, {"thu 10:30", false}}},
      {"mon,wed 09:00-10:00", {{"tue 09:30", false}, {"wed 09:30", true}}},
      // Past midnight into the next day, Sunday's into Monday.
      {"22:00-06:00", {{"mon 00:30", true}, {"tue 05:59", true}, {"tue 06:00", false}, {"tue 21:59", false}}},
      {"fri 22:00-02:00", {{"fri 23:00", true}, {"sat 01:59", true}, {"sat 02:00", false}, {"fri 01:00", false}}},
      {"sun 23:00-01:00", {{"mon 00:30", true}, {"sun 00:30", false}, {"sat 23:30", false}}},
      {"sat 20:00-24:00", {{"sat 23:59", true}, {"sun 00:00", false}}},
      {"00:00-24:00", {{"mon 00:00", true}, {"sun 23:59", true}}},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<AwakeSchedule> schedule = AwakeSchedule::Parse(c.text, &error);
    ASSERT_TRUE(schedule) << c.text << ": " << error;
    for (const auto& [probe, awake] : c.probes)
      EXPECT_EQ(schedule->AwakeAt(Probe(probe)), awake) << c.text << " at " << probe;
  }
  EXPECT_EQ(AwakeSchedule::Parse("  mon 07:00-08:00 ")->Text(), "mon 07:00-08:00");
}

TEST(AwakeScheduleTest, RefusesBadTextInOneLine) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"", "it is empty"},
      {"   ", "it is empty"},
      {";", "holds no time range"},
      {"mon-fry 07:00-08:00", "unknown day 'fry' (mon, tue"},
      {"monday 07:00-08:00", "unknown day 'monday'"},
      {"7-23", "bad time '7': HH:MM"},
      {"007:00-08:00", "bad time '007:00'"},
      {"07:00", "a range is HH:MM-HH:MM"},
      {"07:00-25:00", "bad time '25:00': 00:00 to 24:00"},
      {"24:00-07:00", "bad time '24:00': 00:00 to 23:59"},
      {"07:60-08:00", "bad time '07:60'"},
      {"24:30", "bad time '24:30'"},
      {"07:00-07:00", "the range '07:00-07:00' is empty"},
      {"mon", "a time HH:MM is missing"},
      {"mon-fri; 07:00-08:00", "a time HH:MM is missing"},
      {"07:00-08:00,", "a time HH:MM is missing"},
      {"07:00-08:00 mon", "unexpected 'mon'"},
      {"07:00-08:00/09:00-10:00", "unexpected '/09:00-10:00'"},
  };
  for (const auto& [text, fragment] : cases) {
    std::string error;
    EXPECT_FALSE(AwakeSchedule::Parse(text, &error)) << text;
    EXPECT_EQ(error.rfind(std::string("awake schedule '") + QString::fromUtf8(text).trimmed().toStdString() + "': ", 0),
              0u)
        << error;
    EXPECT_NE(error.find(fragment), std::string::npos) << text << " gave: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  EXPECT_FALSE(AwakeSchedule::Parse("x"));  // no place for the message: none written
}

QDateTime Utc(int year, int month, int day, int hour, int minute) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

QDateTime InParis(const QDateTime& utc) { return utc.toTimeZone(QTimeZone("Europe/Paris")); }

TEST(AwakeScheduleTest, TurnsOnTheWallClockAcrossMidnightAndSummerTime) {
  const AwakeSchedule day = *AwakeSchedule::Parse("07:00-23:00");
  // Saturday 23:00 winter time to Sunday 07:00 summer time: 7 hours, not 8.
  std::optional<QDateTime> wake = day.NextChange(InParis(Utc(2026, 3, 28, 22, 0)));
  ASSERT_TRUE(wake);
  EXPECT_EQ(wake->toUTC(), Utc(2026, 3, 29, 5, 0));
  EXPECT_EQ(wake->timeZone(), QTimeZone("Europe/Paris"));
  // And back: Sunday 07:00 winter time is 06:00 UTC.
  EXPECT_EQ(day.NextChange(InParis(Utc(2026, 10, 24, 22, 0)))->toUTC(), Utc(2026, 10, 25, 6, 0));
  EXPECT_EQ(day.NextChange(InParis(Utc(2026, 10, 25, 6, 0)))->toUTC(), Utc(2026, 10, 25, 22, 0));

  // 02:30 does not happen on the day summer time starts: it wakes when the
  // clock jumps to 03:00, and sleeps at 05:00 summer time.
  const AwakeSchedule skipped = *AwakeSchedule::Parse("02:30-05:00");
  const QDateTime before = InParis(Utc(2026, 3, 29, 0, 0));
  EXPECT_FALSE(skipped.AwakeAt(before));
  ASSERT_EQ(skipped.NextChange(before)->toUTC(), Utc(2026, 3, 29, 1, 0));
  EXPECT_TRUE(skipped.AwakeAt(InParis(Utc(2026, 3, 29, 1, 0))));
  EXPECT_EQ(skipped.NextChange(InParis(Utc(2026, 3, 29, 1, 0)))->toUTC(), Utc(2026, 3, 29, 3, 0));

  // 02:30-02:45 happens twice on the day summer time ends.
  const AwakeSchedule twice = *AwakeSchedule::Parse("02:30-02:45");
  std::vector<QDateTime> turns;
  QDateTime at = InParis(Utc(2026, 10, 25, 0, 0));
  for (int i = 0; i < 4; ++i) turns.push_back((at = *twice.NextChange(at)).toUTC());
  EXPECT_EQ(turns, (std::vector<QDateTime>{Utc(2026, 10, 25, 0, 30), Utc(2026, 10, 25, 0, 45), Utc(2026, 10, 25, 1, 30),
                                           Utc(2026, 10, 25, 1, 45)}));

  // A range past midnight turns at its end on the next day; NextWake skips
  // the sleep in between.
  const AwakeSchedule night = *AwakeSchedule::Parse("fri 22:00-02:00");
  EXPECT_EQ(night.NextChange(Utc(2026, 12, 18, 23, 0)), Utc(2026, 12, 19, 2, 0));
  EXPECT_EQ(night.NextWake(Utc(2026, 12, 18, 23, 0)), Utc(2026, 12, 25, 22, 0));
  EXPECT_EQ(night.NextWake(Utc(2026, 12, 18, 21, 59)), Utc(2026, 12, 18, 22, 0));

  EXPECT_FALSE(AwakeSchedule::Parse("00:00-24:00")->NextChange(Utc(2026, 12, 18, 0, 0)));
  EXPECT_FALSE(AwakeSchedule::Parse("00:00-24:00")->NextWake(Utc(2026, 12, 18, 0, 0)));
}

// The program asks in local time: the answer stays in local time and follows
// the system's zone.
TEST(AwakeScheduleTest, AnswersInLocalTimeOnTheSystemZone) {
  setenv("TZ", "Europe/Paris", 1);
  tzset();
  const QDateTime evening = Utc(2026, 3, 28, 22, 0).toLocalTime();
  const std::optional<QDateTime> wake = AwakeSchedule::Parse("07:00-23:00")->NextChange(evening);
  ASSERT_TRUE(wake);
  EXPECT_EQ(wake->timeSpec(), Qt::LocalTime);
  EXPECT_EQ(wake->toUTC(), Utc(2026, 3, 29, 5, 0));
  EXPECT_EQ(wake->time(), QTime(7, 0));
}

}  // namespace
}  // namespace kalivue
