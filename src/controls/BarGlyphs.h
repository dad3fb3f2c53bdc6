// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>

namespace kalivue {

// The pictures of the control bar's buttons, drawn by code: 30 x 30 logical
// pixels on a transparent background. Each icon carries 1x and 2x renderings so
// it stays sharp on HiDPI screens; its disabled look is the style's greying.
class BarGlyphs {
 public:
  enum class Kind { First, Previous, Next, Last, Music };

  static constexpr int kSize = 30;

  // One rendering at `devicePixelRatio` (the pixmap is kSize * ratio pixels).
  static QPixmap Draw(Kind kind, qreal devicePixelRatio = 1.0);
  static QIcon Icon(Kind kind);
};

}  // namespace kalivue
