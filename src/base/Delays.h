// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

namespace kalivue {

// A delay the menu offers: how long a picture stays once its transition has
// ended.
struct Delay {
  int seconds;
  const char* caption;  // the menu item's
};

// The delays of the menu's own items, in its order.
inline constexpr std::array<Delay, 4> kDelays{{
    {3, "Délai &3 s"},
    {5, "Délai &5 s"},
    {10, "Délai 1&0 s"},
    {15, "Délai &15 s"},
}};

// The longer ones, in a level of their own below the menu's items.
inline constexpr std::array<Delay, 5> kLongDelays{{
    {30, "&30 s"},
    {60, "&1 min"},
    {300, "&5 min"},
    {900, "15 &min"},
    {3600, "1 &h"},
}};

// Any whole number of seconds up to a day.
inline constexpr int kShortestDelay = 1;
inline constexpr int kLongestDelay = 86400;
constexpr bool IsDelay(int seconds) { return seconds >= kShortestDelay && seconds <= kLongestDelay; }

// How long a transition lasts, in seconds.
inline constexpr int kShortestTransition = 1;
inline constexpr int kLongestTransition = 10;
inline constexpr int kDefaultTransitionTime = 2;
constexpr bool IsTransitionTime(int seconds) { return seconds >= kShortestTransition && seconds <= kLongestTransition; }

// The show timer's interval for a delay: the transition runs inside it.
constexpr int DelayInterval(int delaySeconds, int transitionSeconds = kDefaultTransitionTime) {
  return (delaySeconds + transitionSeconds) * 1000;
}

// The show's delay until another is chosen, and its interval.
inline constexpr int kDefaultDelaySeconds = 5;
inline constexpr int kDefaultDelay = DelayInterval(kDefaultDelaySeconds);
static_assert(kDefaultDelay == 7000);

}  // namespace kalivue
