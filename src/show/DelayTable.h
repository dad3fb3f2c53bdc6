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
  int interval;  // milliseconds
};

constexpr std::array<DelayEntry, kDelays.size()> DelayEntries() {
  std::array<DelayEntry, kDelays.size()> entries{};
  for (std::size_t i = 0; i < kDelays.size(); ++i) entries[i] = {static_cast<RadioItem>(i), kDelays[i].interval};
  return entries;
}

inline constexpr std::array<DelayEntry, kDelays.size()> kDelayTable = DelayEntries();

// The interval of a delay item of the table; none for `dm`.
constexpr std::optional<int> DelayIntervalOf(RadioItem item) {
  for (const DelayEntry& entry : kDelayTable)
    if (entry.item == item) return entry.interval;
  return std::nullopt;
}

// The delay item whose interval is `interval`, if any.
constexpr std::optional<RadioItem> DelayItemFor(int interval) {
  for (const DelayEntry& entry : kDelayTable)
    if (entry.interval == interval) return entry.item;
  return std::nullopt;
}

inline constexpr int kManualDelay = 600000;
inline constexpr int kStartDelay = 100;
// From the end of a clip that held the slide past its delay to the next
// tick: the next transition covers its last frame.
inline constexpr int kContentEndDelay = 50;

// The delay marked at the first paint.
inline constexpr RadioItem kDefaultDelayItem = *DelayItemFor(kDefaultDelay);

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

}  // namespace kalivue
