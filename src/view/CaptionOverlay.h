// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace kalivue {

// The caption over a still picture: small white text on a translucent dark
// band in the bottom-left corner (the control bar takes the bottom-right),
// legible over any picture. Sizes are in logical pixels and follow the
// view's height.
class CaptionOverlay {
 public:
  // The text for a view of `viewSize`; an empty text shows nothing.
  void Set(const QString& text, QSize viewSize);
  // Where it draws; empty when there is nothing to draw.
  QRect Area() const { return area_; }
  // Draws it with `painter` in logical pixels.
  void Paint(QPainter& painter) const;

 private:
  QString text_;
  QFont font_;
  QRect area_;
  QRect textArea_;
};

}  // namespace kalivue
