// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/DelayTable.h"

namespace kalivue {

void MarkOnly(DelayMarks& marks, std::optional<RadioItem> item) {
  // Clearing comes before marking: `item` is one of these five and would lose its mark otherwise.
  for (RadioItem each : {RadioItem::d5s, RadioItem::d10s, RadioItem::d15s, RadioItem::d20s, RadioItem::dm})
    marks.SetMarked(each, false);
  marks.MarkOtherDelay(std::nullopt);
  if (item) marks.SetMarked(*item, true);
}

void MarkDelay(DelayMarks& marks, int seconds) {
  const std::optional<RadioItem> item = DelayItemFor(seconds);
  MarkOnly(marks, item);
  // Must follow MarkOnly, which resets the other delay even when `item` is empty.
  if (!item) marks.MarkOtherDelay(seconds);
}

}  // namespace kalivue
