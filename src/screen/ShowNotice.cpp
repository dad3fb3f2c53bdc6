// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/ShowNotice.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

namespace kalivue {
namespace {

// Draws a short text in a dark rounded box over the show. Tell measures the wrapped text and
// passes the box to ShowAt, and paintEvent draws it inside the same padding. Both must use the
// same font, wrap flag and padding, or the text no longer fits its box.
constexpr int kMargin = 24;
constexpr int kPadding = 12;

}  // namespace

ShowNotice::ShowNotice(QWidget* show) : FleetingSign(show, kShownMs) {
  // Set once: each notice would otherwise grow from the last one's size.
  QFont big = font();
  big.setPointSizeF(big.pointSizeF() * 1.3);
  setFont(big);
}

void ShowNotice::Tell(const QString& text) {
  text_ = text;
  const QWidget* screen = parentWidget();
  const int widest = std::max(200, screen->width() / 2);
  const QRect needed = fontMetrics().boundingRect(QRect(0, 0, widest, screen->height()), Qt::TextWordWrap, text_);
  const QSize size(needed.width() + 2 * kPadding, needed.height() + 2 * kPadding);
  // Measured up from the bottom edge: on a show 1080 high, text 30 high makes a box of 54 with its
  // top at 1002.
  ShowAt(QRect(kMargin, screen->height() - kMargin - size.height(), size.width(), size.height()));
}

void ShowNotice::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(32, 32, 32, 220));
  painter.drawRoundedRect(rect(), 8, 8);
  painter.setPen(Qt::white);
  painter.drawText(rect().adjusted(kPadding, kPadding, -kPadding, -kPadding), Qt::TextWordWrap, text_);
}

}  // namespace kalivue
