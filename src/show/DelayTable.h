// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>

namespace kalivue {

// The five radio items of the show menu that carry the delay mark.
enum class RadioItem { d5s, d10s, d15s, d20s, dm };

struct DelayEntry {
  RadioItem item;
  int interval;  // milliseconds: two seconds more than the caption says
};

inline constexpr std::array<DelayEntry, 4> kDelayTable{{
    {RadioItem::d5s, 5000},
    {RadioItem::d10s, 7000},
    {RadioItem::d15s, 12000},
    {RadioItem::d20s, 17000},
}};

// The interval of a delay item of the table; none for `dm`.
constexpr std::optional<int> DelayIntervalOf(RadioItem item) {
  for (const DelayEntry& entry : kDelayTable)
    if (entry.item == item) return entry.interval;
  return std::nullopt;
}

inline constexpr int kManualDelay = 600000;
inline constexpr int kStartDelay = 100;

// The delay marked at the first paint.
inline constexpr RadioItem kDefaultDelayItem = RadioItem::d10s;
static_assert(DelayIntervalOf(kDefaultDelayItem));

// The marks of the five radio items. The menu owns them; the show's pace
// reads and sets them through this.
class DelayMarks {
 public:
  virtual ~DelayMarks() = default;
  virtual bool IsMarked(RadioItem item) const = 0;
  virtual void SetMarked(RadioItem item, bool marked) = 0;
};

// Clears the five marks, then marks `item` if there is one.
void MarkOnly(DelayMarks& marks, std::optional<RadioItem> item);

// The delay item whose interval is `interval`, if any.
std::optional<RadioItem> DelayItemFor(int interval);

}  // namespace kalivue
