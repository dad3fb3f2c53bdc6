// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/PauseMark.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

namespace kalivue {
namespace {

// Draws the pause or play sign: Flash stores which one, works out its place from the parent's
// present size and hands it to ShowAt, whose update leads to paintEvent.
constexpr int kShownMs = 1500;

}  // namespace

PauseMark::PauseMark(QWidget* screen) : FleetingSign(screen, kShownMs) {}

void PauseMark::Flash(bool paused) {
  paused_ = paused;
  const QWidget* screen = parentWidget();
  // On a 1920 by 1080 screen, side is 90 and margin 45, so the square starts at x 1785, y 45.
  // Below a height of 384, side stays at 32.
  const int side = std::max(32, screen->height() / 12), margin = side / 2;
  ShowAt(QRect(screen->width() - margin - side, margin, side, side));
}

void PauseMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 150));
  const QRectF box = rect();
  painter.drawRoundedRect(box, box.width() / 5, box.height() / 5);
  painter.setBrush(QColor(240, 240, 240));
  const double s = box.width();
  if (paused_) {
    // Fractions of the side, so the sign scales with the square; the bars lie evenly about its
    // middle.
    painter.drawRect(QRectF(s * 0.30, s * 0.25, s * 0.14, s * 0.5));
    painter.drawRect(QRectF(s * 0.56, s * 0.25, s * 0.14, s * 0.5));
  } else {
    QPainterPath triangle;
    triangle.moveTo(s * 0.36, s * 0.25);
    triangle.lineTo(s * 0.74, s * 0.5);
    triangle.lineTo(s * 0.36, s * 0.75);
    triangle.closeSubpath();
    painter.drawPath(triangle);
  }
}

}  // namespace kalivue
