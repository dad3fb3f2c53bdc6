// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/CaptionOverlay.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

namespace kalivue {
namespace {

// About 24 pixels on a 1080-line screen, never below 12.
int TextPixels(QSize view) { return std::max(12, view.height() / 45); }

}  // namespace

void CaptionOverlay::Set(const QString& text, QSize viewSize) {
  text_ = text;
  if (text_.isEmpty() || viewSize.isEmpty()) {
    area_ = textArea_ = QRect();
    return;
  }
  const int pixels = TextPixels(viewSize);
  font_ = QFont();
  font_.setPixelSize(pixels);
  const QFontMetrics metrics(font_);
  const int padX = pixels * 2 / 3, padY = pixels / 4, margin = pixels;
  // The advance leaves out the last glyph's overhang and rounds: a little
  // more, or the text would be cut short by its own width.
  const int textWidth = metrics.horizontalAdvance(text_) + std::max(2, pixels / 4);
  const int width = std::min(textWidth + 2 * padX, viewSize.width() - 2 * margin);
  const int height = metrics.height() + 2 * padY;
  area_ = QRect(margin, viewSize.height() - margin - height, std::max(0, width), height);
  textArea_ = area_.adjusted(padX, padY, -padX, -padY);
}

void CaptionOverlay::Paint(QPainter& painter) const {
  if (area_.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 150));
  const qreal radius = area_.height() / 4.0;
  painter.drawRoundedRect(area_, radius, radius);
  painter.setFont(font_);
  painter.setPen(QColor(240, 240, 240));
  const QString shown = QFontMetrics(font_).elidedText(text_, Qt::ElideRight, textArea_.width());
  painter.drawText(textArea_, Qt::AlignLeft | Qt::AlignVCenter, shown);
  painter.restore();
}

}  // namespace kalivue
