// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "base/Delays.h"

namespace kalivue {

// The five radio items of the show menu that carry the delay mark: the
// delays first, in the order of kDelays.
enum class RadioItem { d5s, d10s, d15s, d20s, dm };
static_assert(static_cast<std::size_t>(RadioItem::dm) == kDelays.size());

struct DelayEntry {
  RadioItem item;
  int seconds;  // the delay after the transition; the interval adds the transition's time
};

constexpr std::array<DelayEntry, kDelays.size()> DelayEntries() {
  std::array<DelayEntry, kDelays.size()> entries{};
  for (std::size_t i = 0; i < kDelays.size(); ++i) entries[i] = {static_cast<RadioItem>(i), kDelays[i].seconds};
  return entries;
}

inline constexpr std::array<DelayEntry, kDelays.size()> kDelayTable = DelayEntries();

// The delay of a delay item of the table; none for `dm`.
constexpr std::optional<int> DelaySecondsOf(RadioItem item) {
  for (const DelayEntry& entry : kDelayTable)
    if (entry.item == item) return entry.seconds;
  return std::nullopt;
}

// The delay item of `seconds`, if any.
constexpr std::optional<RadioItem> DelayItemFor(int seconds) {
  for (const DelayEntry& entry : kDelayTable)
    if (entry.seconds == seconds) return entry.item;
  return std::nullopt;
}

inline constexpr int kManualDelay = 600000;
inline constexpr int kStartDelay = 100;
// From the end of a clip that held the slide past its delay to the next
// tick: the next transition covers its last frame.
inline constexpr int kContentEndDelay = 50;

// The delay marked at the first paint.
inline constexpr RadioItem kDefaultDelayItem = *DelayItemFor(kDefaultDelaySeconds);

// The marks of the five radio items, and of a delay none of them offers (a
// long one, or one set by hand), which carries the delay mark in their
// stead. The menu owns them; the show's pace reads and sets them through
// this.
class DelayMarks {
 public:
  virtual ~DelayMarks() = default;
  virtual bool IsMarked(RadioItem item) const = 0;
  virtual void SetMarked(RadioItem item, bool marked) = 0;
  std::optional<int> OtherDelayMarked() const { return otherDelay_; }
  virtual void MarkOtherDelay(std::optional<int> seconds) { otherDelay_ = seconds; }

 private:
  std::optional<int> otherDelay_;
};

// Clears the five marks and the other delay's, then marks `item` if there
// is one.
void MarkOnly(DelayMarks& marks, std::optional<RadioItem> item);
// The same for the delay of `seconds`: its radio item, else the other delay.
void MarkDelay(DelayMarks& marks, int seconds);

}  // namespace kalivue
