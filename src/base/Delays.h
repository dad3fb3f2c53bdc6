// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

namespace kalivue {

// A delay the menu offers between two automatic changes.
struct Delay {
  int interval;         // milliseconds: two seconds more than the caption says
  const char* caption;  // the menu item's
};

// The menu's delays, in its order.
inline constexpr std::array<Delay, 4> kDelays{{
    {5000, "Délai &3 s"},
    {7000, "Délai &5 s"},
    {12000, "Délai 1&0 s"},
    {17000, "Délai &15 s"},
}};

constexpr bool IsDelay(int interval) {
  for (const Delay& delay : kDelays)
    if (delay.interval == interval) return true;
  return false;
}

// The show's delay until another is chosen.
inline constexpr int kDefaultDelay = 7000;
static_assert(IsDelay(kDefaultDelay));

}  // namespace kalivue
