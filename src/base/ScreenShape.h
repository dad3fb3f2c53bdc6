// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

namespace kalivue {

// With no screen at all (every screen unplugged, a window system that tells
// none) there is still a show to size.
inline constexpr QSize kNoScreenSize(1024, 768);

// The show's screen as the parts that draw for it need it: its size in
// logical pixels and its device pixel ratio. Those who know the screen tell
// it to those who draw; nobody below asks the window system.
struct ScreenShape {
  QSize logical = kNoScreenSize;
  double dpr = 1.0;

  bool operator==(const ScreenShape&) const = default;
};

}  // namespace kalivue
