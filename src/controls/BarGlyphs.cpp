// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/BarGlyphs.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace kalivue {
namespace {

// Paints the control bar's glyphs from paths and text laid out on a square of 30 logical units.
// Draw prepares a transparent pixmap for a pixel ratio and hands its painter to DrawArrow or
// DrawMusic, which therefore never deal in device pixels. Icon gathers two such renderings.
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kCyan(0x00, 0xFF, 0xFF);
const QColor kShadow(0x00, 0x00, 0x00);

// Straight below, so it shows along the lower edges and equally on arrows
// pointing either way.
constexpr qreal kShadowDrop = 1.75;

void FillWithShadow(QPainter& p, const QPainterPath& shape, const QColor& colour) {
  // The shadow goes first: the shape then covers all of it but the strip that sticks out below.
  p.fillPath(shape.translated(0, kShadowDrop), kShadow);
  p.fillPath(shape, colour);
}

// The direction follows from the arguments: a tip at 22 with its base at 8 points right, a tip at
// 8 with its base at 22 points left.
QPainterPath Triangle(qreal tipX, qreal baseX) {
  QPainterPath path;
  path.addPolygon(QPolygonF({QPointF(tipX, 15), QPointF(baseX, 5), QPointF(baseX, 25)}));
  path.closeSubpath();
  return path;
}

QPainterPath Bar(qreal left) {
  QPainterPath path;
  path.addRect(QRectF(left, 5, 3, 20));
  return path;
}

void DrawArrow(QPainter& p, BarGlyphs::Kind kind) {
  QPainterPath shape;
  switch (kind) {
    // The bar spans 6 to 9 and the triangle 11 to 24, a gap of 2; Last is the mirror image about x
    // = 15.
    case BarGlyphs::Kind::First: shape = Bar(6).united(Triangle(11, 24)); break;
    case BarGlyphs::Kind::Previous: shape = Triangle(8, 22); break;
    case BarGlyphs::Kind::Next: shape = Triangle(22, 8); break;
    case BarGlyphs::Kind::Last: shape = Triangle(19, 6).united(Bar(21)); break;
    case BarGlyphs::Kind::Music: break;
  }
  FillWithShadow(p, shape, kYellow);
}

QPainterPath Note() {
  // An eighth note: slanted head, stem on its right, one flag.
  QPainterPath path;
  QTransform tilt;
  // The operation added last applies first: the head, built around the origin, is tilted about its
  // own centre and then moved into place.
  tilt.translate(22.0, 12.6);
  tilt.rotate(-25);
  QPainterPath head;
  head.addEllipse(QPointF(0, 0), 3.6, 2.6);
  path.addPath(tilt.map(head));
  path.addRect(QRectF(24.7, 1.5, 1.6, 11.2));
  QPainterPath flag;
  flag.moveTo(26.3, 1.5);
  flag.cubicTo(26.9, 4.5, 29.9, 5.5, 28.5, 10.5);
  flag.cubicTo(28.8, 7, 27.2, 6.2, 26.3, 5.8);
  flag.closeSubpath();
  path.addPath(flag);
  return path.simplified();
}

void DrawMusic(QPainter& p) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  // In pixels, not points, so the letters scale with the painter's ratio as the shapes do.
  font.setPixelSize(10);
  p.setFont(font);
  p.setPen(kRed);
  // ON above OFF, the note beside the shorter word.
  p.drawText(QRectF(1, 1, 18, 13), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ON"));
  p.drawText(QRectF(1, 16, 28, 13), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("OFF"));
  const QPainterPath note = Note();
  // A drop of 1, less than the arrows' 1.75, suits the thin stem.
  p.fillPath(note.translated(0, 1), kShadow);
  p.fillPath(note, kCyan);
}

}  // namespace

QPixmap BarGlyphs::Draw(Kind kind, qreal devicePixelRatio) {
  // Rounded to whole pixels: a ratio of 1.25 gives 37.5, hence 38.
  const int side = qRound(kSize * devicePixelRatio);
  QPixmap pixmap(side, side);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  // A new pixmap's content is undefined until filled.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  if (kind == Kind::Music) DrawMusic(p);
  else DrawArrow(p, kind);
  return pixmap;
}

QIcon BarGlyphs::Icon(Kind kind) {
  QIcon icon;
  icon.addPixmap(Draw(kind, 1.0));
  icon.addPixmap(Draw(kind, 2.0));
  return icon;
}

}  // namespace kalivue
