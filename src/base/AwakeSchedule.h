// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <string_view>

#include <QDateTime>

namespace kalivue {

// The hours of the week the frame is awake, read from text such as
// "07:00-23:00" or "mon-fri 06:30-08:15,17:00-23:30; sat,sun 08:00-23:59".
//
// Groups are separated by ";"; each is an optional list of days (mon..sun,
// any case; "mon-fri", "fri-mon" wrapping over the week's end; commas between
// them) and a list of ranges HH:MM-HH:MM separated by commas. A group without
// days holds for every day. "24:00" ends a day. A range whose end is not after
// its start crosses midnight: it belongs to the day it starts on and goes on
// into the next, so "fri 22:00-02:00" is awake until Saturday 02:00. Spaces
// are free anywhere.
//
// The schedule is read on the wall clock of the date-time it is asked about:
// a minute of the week, whatever the date's offset. A start that a change to
// summer time skips takes effect when the clock jumps past it; a minute that
// the change back repeats is the same minute both times.
class AwakeSchedule {
 public:
  // The schedule, or nothing with `error` (when given) set to one line in
  // English, in the command line's manner: "... 'fry': ...".
  static std::optional<AwakeSchedule> Parse(std::string_view text, std::string* error = nullptr);

  // The text it was read from, without its outer spaces.
  const std::string& Text() const { return text_; }

  bool AwakeAt(const QDateTime& when) const;

  // The first moment after `after` at which AwakeAt() turns; in `after`'s
  // time zone. Nothing if it never turns (always or never awake).
  std::optional<QDateTime> NextChange(const QDateTime& after) const;

  // The next moment after `after` at which the schedule wakes the frame (an
  // asleep minute followed by an awake one); nothing if it never does.
  std::optional<QDateTime> NextWake(const QDateTime& after) const;

  bool operator==(const AwakeSchedule& other) const { return week_ == other.week_; }

  static constexpr int kMinutesPerWeek = 7 * 24 * 60;

 private:
  std::string text_;
  std::bitset<kMinutesPerWeek> week_;  // from Monday 00:00, one bit per minute
};

}  // namespace kalivue
