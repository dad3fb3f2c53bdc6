// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/AwakeSchedule.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <QTimeZone>

namespace kalivue {
namespace {

// Turns schedule text into one bit per minute of the week, then answers questions about dates from
// those bits. Parse trims the text and gives it to a Reader, which moves a single cursor through a
// copy without spaces; the first fault makes each caller return false in turn, leaving a one-line
// message. AwakeAt converts a date to its wall-clock minute and looks up the bit. NextChange walks
// forward over minute boundaries and offset changes until the bit differs, and NextWake looks a
// second time when the first change leads to sleep.
constexpr int kMinutesPerDay = 24 * 60;
constexpr std::array<std::string_view, 7> kDays = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// The cast matters: std::isdigit and std::isalpha are undefined for a negative char, which a
// non-ASCII byte can be.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Reads the schedule's text with its spaces taken out; the first fault is
// kept as one line.
class Reader {
 public:
  // The cursor counts characters of this copy, so "mon 07: 00" is read as "mon07:00".
  explicit Reader(std::string_view text) {
    for (char c : text)
      if (!std::isspace(static_cast<unsigned char>(c))) compact_ += c;
  }

  // Groups only ever set bits, so overlapping ones add up. Stray ';' are skipped, but a text of
  // nothing else fails at the end because no group was read. On failure `week` may already hold
  // the earlier groups, so the caller must drop it.
  bool Read(std::bitset<AwakeSchedule::kMinutesPerWeek>& week) {
    if (compact_.empty()) return Fail("it is empty");
    bool any = false;
    while (at_ < compact_.size()) {
      if (compact_[at_] == ';') {
        ++at_;
        continue;
      }
      if (!Group(week)) return false;
      any = true;
      if (at_ < compact_.size() && compact_[at_] != ';')
        return Fail("unexpected '" + std::string(Rest()) + "': ranges are separated by ',' and groups by ';'");
    }
    return any || Fail("it holds no time range");
  }

  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  std::string_view Rest() const {
    const std::size_t end = compact_.find(';', at_);
    return std::string_view(compact_).substr(at_, end == std::string::npos ? std::string::npos : end - at_);
  }

  std::string_view Word(bool (*kind)(char)) {
    const std::size_t start = at_;
    while (at_ < compact_.size() && kind(compact_[at_])) ++at_;
    return std::string_view(compact_).substr(start, at_ - start);
  }

  bool Next(char c) const { return at_ < compact_.size() && compact_[at_] == c; }
  // Looks one character further because ',' separates both days and ranges. Only a letter after it
  // means another day; otherwise the cursor stays put for the time reader.
  bool NextAfter(char c, bool (*kind)(char)) const {
    return Next(c) && at_ + 1 < compact_.size() && kind(compact_[at_ + 1]);
  }

  bool Day(int& day) {
    const std::string_view word = Word(IsLetter);
    std::string lower;
    for (char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t i = 0; i < kDays.size(); ++i)
      if (lower == kDays[i]) {
        day = static_cast<int>(i);
        return true;
      }
    return Fail("unknown day '" + std::string(word) + "' (mon, tue, wed, thu, fri, sat or sun)");
  }

  static bool IsTimeChar(char c) { return IsDigit(c) || c == ':'; }

  // Minutes from midnight; 24:00 only as an end.
  bool Time(int& minutes, bool end) {
    const std::string_view word = Word(IsTimeChar);
    const std::size_t colon = word.find(':');
    const auto digits = [](std::string_view part) {
      for (char c : part)
        if (!IsDigit(c)) return false;
      return !part.empty();
    };
    if (colon == std::string_view::npos || colon > 2 || word.size() - colon != 3 || !digits(word.substr(0, colon)) ||
        !digits(word.substr(colon + 1))) {
      if (!word.empty()) return Fail("bad time '" + std::string(word) + "': HH:MM is wanted");
      const std::string_view rest = Rest();
      return Fail(rest.empty() ? std::string("a time HH:MM is missing")
                               : "a time HH:MM is missing before '" + std::string(rest) + "'");
    }
    // The checks above leave one or two digits for the hours and exactly two for the minutes, so
    // std::stoi can neither throw nor overflow.
    const int hours = std::stoi(std::string(word.substr(0, colon)));
    const int mins = std::stoi(std::string(word.substr(colon + 1)));
    // Hour 24 passes only as 24:00 and only as an end, which gives 1440, one past the day's last
    // minute.
    if (mins > 59 || hours > 24 || (hours == 24 && (mins != 0 || !end)))
      return Fail("bad time '" + std::string(word) + (end ? "': 00:00 to 24:00" : "': 00:00 to 23:59"));
    minutes = hours * 60 + mins;
    return true;
  }

  bool Group(std::bitset<AwakeSchedule::kMinutesPerWeek>& week) {
    std::bitset<7> days;
    if (at_ < compact_.size() && IsLetter(compact_[at_])) {
      for (;;) {
        int first = 0;
        if (!Day(first)) return false;
        int last = first;
        if (NextAfter('-', IsLetter)) {
          ++at_;
          if (!Day(last)) return false;
        }
        // Tests for the last day after setting it, so a single day sets one bit and "fri-mon" sets
        // 4, 5, 6, 0. A plain d <= last would set nothing for that wrap.
        for (int d = first;; d = (d + 1) % 7) {
          days.set(static_cast<std::size_t>(d));
          if (d == last) break;
        }
        if (!NextAfter(',', IsLetter)) break;
        ++at_;
      }
    } else {
      days.set();
    }
    for (;;) {
      const std::size_t rangeStart = at_;
      int start = 0;
      int end = 0;
      if (!Time(start, false)) return false;
      if (!Next('-')) return Fail("a range is HH:MM-HH:MM, not '" + std::string(Rest()) + "'");
      ++at_;
      if (!Time(end, true)) return false;
      // Equal ends must be refused here, since Mark would take them for a range of 24 hours.
      if (start == end)
        return Fail("the range '" + compact_.substr(rangeStart, at_ - rangeStart) +
                    "' is empty (00:00-24:00 is the whole day)");
      for (std::size_t d = 0; d < 7; ++d)
        if (days.test(d)) Mark(week, static_cast<int>(d), start, end);
      if (!Next(',')) return true;
      ++at_;
    }
  }

  // Past midnight, the range goes on into the next day, Sunday's into Monday.
  static void Mark(std::bitset<AwakeSchedule::kMinutesPerWeek>& week, int day, int start, int end) {
    // The end is exclusive. For "sun 22:00-02:00", start is 1320 and end 120, so stop becomes
    // 1560; the modulo below brings minute 6 * 1440 + 1440 = 10080 back to 0, Monday 00:00.
    const int stop = end > start ? end : end + kMinutesPerDay;
    for (int m = start; m < stop; ++m)
      week.set(static_cast<std::size_t>((day * kMinutesPerDay + m) % AwakeSchedule::kMinutesPerWeek));
  }

  std::string compact_;
  std::size_t at_ = 0;
  std::string error_;
};

// Rounds down where C++ division rounds towards zero: -1 / 60 gives -1 here, so the second before
// 1970 falls in the minute before it.
qint64 FloorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The minute of the week, from Monday 00:00, of a wall-clock time given as
// seconds since 1970-01-01 00:00 on that wall clock (a Thursday).
int MinuteOfWeek(qint64 wallSeconds) {
  // Three days are added because Thursday is day 3 counted from Monday: second 0 gives minute
  // 4320, Thursday 00:00. The double modulo below keeps the result within the week for dates
  // before 1970 too.
  const qint64 minutes = FloorDiv(wallSeconds, 60) + 3 * kMinutesPerDay;
  const qint64 week = AwakeSchedule::kMinutesPerWeek;
  return static_cast<int>(((minutes % week) + week) % week);
}

// `secs` in the manner of `model`: local time stays local time.
QDateTime Alike(const QDateTime& model, qint64 secs) {
  QDateTime moment = model;
  moment.setSecsSinceEpoch(secs);
  return moment;
}

int OffsetAt(const QTimeZone& zone, qint64 utcSeconds) {
  return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utcSeconds, QTimeZone::utc()));
}

}  // namespace

std::optional<AwakeSchedule> AwakeSchedule::Parse(std::string_view text, std::string* error) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  Reader reader(text);
  AwakeSchedule schedule;
  if (!reader.Read(schedule.week_)) {
    // `error` is written only on failure; after a success it keeps what it held.
    if (error) *error = "awake schedule '" + std::string(text) + "': " + reader.Error();
    return std::nullopt;
  }
  schedule.text_ = std::string(text);
  return schedule;
}

bool AwakeSchedule::AwakeAt(const QDateTime& when) const {
  // Adding the date's own offset to its UTC seconds gives the seconds shown on its wall clock,
  // which is what MinuteOfWeek expects.
  const qint64 wall = when.toSecsSinceEpoch() + when.offsetFromUtc();
  return week_.test(static_cast<std::size_t>(MinuteOfWeek(wall)));
}

std::optional<QDateTime> AwakeSchedule::NextChange(const QDateTime& after) const {
  // A week of equal bits has no turn to find, so the walk is spared.
  if (week_.all() || week_.none()) return std::nullopt;
  const QTimeZone zone = after.timeZone();
  const bool awake = AwakeAt(after);
  const qint64 from = after.toSecsSinceEpoch();
  // A week and the odd hour a change of offset adds are enough to meet a turn.
  const qint64 horizon = from + 9 * 24 * 3600;
  // Between two changes of offset the wall clock runs with the real one:
  // the schedule turns at a minute boundary or at the change itself.
  for (qint64 start = from; start < horizon;) {
    const int offset = OffsetAt(zone, start);
    qint64 end = horizon;
    if (zone.hasTransitions()) {
      const QTimeZone::OffsetData next = zone.nextTransition(QDateTime::fromSecsSinceEpoch(start, QTimeZone::utc()));
      if (next.atUtc.isValid() && next.atUtc.toSecsSinceEpoch() > start)
        end = std::min(horizon, next.atUtc.toSecsSinceEpoch());
    }
    // Starts at the first minute boundary strictly after `start`, so a result never equals
    // `after`. `wall` counts wall-clock seconds and wall - offset is the real moment. A boundary
    // falling exactly on `end` is left out, because the new offset applies from there.
    for (qint64 wall = (FloorDiv(start + offset, 60) + 1) * 60; wall - offset < end; wall += 60)
      if (week_.test(static_cast<std::size_t>(MinuteOfWeek(wall))) != awake) return Alike(after, wall - offset);
    // At the change the wall clock may jump into a minute of the other state: going from 02:00 to
    // 03:00 with a start at 02:30, the turn is at the jump itself.
    if (end < horizon && week_.test(static_cast<std::size_t>(MinuteOfWeek(end + OffsetAt(zone, end)))) != awake)
      return Alike(after, end);
    start = end;
  }
  return std::nullopt;
}

std::optional<QDateTime> AwakeSchedule::NextWake(const QDateTime& after) const {
  std::optional<QDateTime> change = NextChange(after);
  // If the first change goes to sleep, the one after it must be a wake, as the two states
  // alternate.
  if (change && !AwakeAt(*change)) change = NextChange(*change);
  return change;
}

}  // namespace kalivue
