// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/AboutPicture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace kalivue {

namespace {

constexpr int Width = 325;
constexpr int Height = 211;
constexpr int CornerRadius = 12;
// Pure magenta never occurs in the drawing itself.
const QColor KeyColour(255, 0, 255);
const QColor Gold(212, 175, 55);
const QColor PaleGold(240, 214, 130);

// The credits panel the box lays over the picture, and the plaques that
// carry its two buttons.
const QRect PanelRect(18, 19, 289, 161);
const QRect LeftPlaque(16, 186, 97, 17);
const QRect RightPlaque(232, 186, 73, 17);

void DrawPerforations(QPainter& p, int top) {
  // A strip of film along the top edge, its holes in the gold of the frame.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(24, 24, 28));
  p.drawRect(QRectF(16, top, Width - 32, 11));
  p.setBrush(QColor(Gold.red(), Gold.green(), Gold.blue(), 170));
  for (int x = 20; x + 6 <= Width - 20; x += 11) {
    p.drawRoundedRect(QRectF(x, top + 3, 6, 5), 1.2, 1.2);
  }
}

void DrawPlaque(QPainter& p, const QRect& r) {
  QLinearGradient fill(r.topLeft(), r.bottomLeft());
  fill.setColorAt(0, QColor(250, 244, 226));
  fill.setColorAt(1, QColor(226, 214, 182));
  p.setPen(QPen(Gold, 1));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void DrawPhotoMotif(QPainter& p, QPointF centre) {
  // Two small stacked photographs, a slight tilt apart.
  for (int i = 0; i < 2; ++i) {
    p.save();
    p.translate(centre);
    p.rotate(i == 0 ? -12 : 6);
    const QRectF frame(-8, -6, 16, 12);
    p.setPen(QPen(QColor(245, 240, 225), 1.2));
    p.setBrush(i == 0 ? QColor(60, 80, 110) : QColor(40, 95, 120));
    p.drawRect(frame);
    if (i == 1) {
      // A sun over hills.
      p.setPen(Qt::NoPen);
      p.setBrush(PaleGold);
      p.drawEllipse(QPointF(3.5, -2), 2, 2);
      p.setBrush(QColor(70, 140, 90));
      QPainterPath hills;
      hills.moveTo(-7.4, 5.4);
      hills.lineTo(-3, 0);
      hills.lineTo(1, 3);
      hills.lineTo(4, 1);
      hills.lineTo(7.4, 5.4);
      hills.closeSubpath();
      p.drawPath(hills);
    }
    p.restore();
  }
}

}  // namespace

QImage AboutPicture() {
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(KeyColour);

  QPainterPath outline;
  outline.addRoundedRect(QRectF(0, 0, Width, Height), CornerRadius, CornerRadius);

  QPainter p(&image);
  // The outline is filled without antialiasing: a blended edge would leave
  // pinkish pixels that are neither the picture nor the transparent colour.
  QLinearGradient body(0, 0, 0, Height);
  body.setColorAt(0, QColor(34, 44, 62));
  body.setColorAt(0.55, QColor(16, 21, 32));
  body.setColorAt(1, QColor(8, 10, 16));
  p.fillPath(outline, body);

  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setClipPath(outline);

  QRadialGradient glow(QPointF(Width / 2.0, Height), Width * 0.7);
  glow.setColorAt(0, QColor(Gold.red(), Gold.green(), Gold.blue(), 40));
  glow.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(image.rect(), glow);

  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Gold, 1.5));
  p.drawRoundedRect(QRectF(3.5, 3.5, Width - 7, Height - 7), CornerRadius - 3, CornerRadius - 3);

  DrawPerforations(p, 5);

  // A thin gold line around the panel; the panel's own area stays plain.
  p.setPen(QPen(QColor(Gold.red(), Gold.green(), Gold.blue(), 200), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(PanelRect).adjusted(-1.5, -1.5, 1.5, 1.5));
  p.fillRect(PanelRect, Qt::black);

  DrawPlaque(p, LeftPlaque);
  DrawPlaque(p, RightPlaque);

  const QRectF nameBox(LeftPlaque.right() + 1, 182, RightPlaque.left() - LeftPlaque.right() - 1, 25);
  DrawPhotoMotif(p, QPointF(nameBox.left() + 17, nameBox.center().y()));
  QFont name(QStringLiteral("serif"));
  name.setStyleHint(QFont::Serif);
  name.setPixelSize(17);
  name.setBold(true);
  name.setItalic(true);
  p.setFont(name);
  p.setPen(QColor(0, 0, 0, 140));
  const QRectF textBox = nameBox.adjusted(30, 0, -4, 0);
  p.drawText(textBox.translated(1, 1), Qt::AlignCenter, QStringLiteral("Kalivue"));
  p.setPen(PaleGold);
  p.drawText(textBox, Qt::AlignCenter, QStringLiteral("Kalivue"));
  p.end();

  // Whatever antialiasing spilled past the outline goes back to the
  // transparent colour, so the window's shape has a clean edge.
  QImage shape(Width, Height, QImage::Format_Grayscale8);
  shape.fill(0);
  {
    QPainter s(&shape);
    s.fillPath(outline, Qt::white);
  }
  for (int y = 0; y < Height; ++y) {
    const uchar* inside = shape.constScanLine(y);
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < Width; ++x) {
      if (inside[x] == 0) {
        row[x] = KeyColour.rgb();
      }
    }
  }

  return image.convertToFormat(QImage::Format_RGB888);
}

QColor TransparentColour(const QImage& picture) {
  if (picture.isNull()) {
    return {};
  }
  return picture.pixelColor(0, picture.height() - 1);
}

}  // namespace kalivue
