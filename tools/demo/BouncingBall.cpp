// SPDX-License-Identifier: GPL-3.0-or-later
// A beach ball bouncing over a tiled floor: two bounces per loop while it
// sways from side to side, so the last frame leads back into the first.

#include "Painting.h"
#include "Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace kalivue::demo {

namespace {

// Paints the parts that stay still once, so DrawBouncingBall can copy them into its frames. The
// order matters: sky, clouds, tiles, then the haze over the tiles' far edge.
QImage DrawStage(int width, int height, double floorY) {
  QImage stage(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<QRgb*>(stage.scanLine(y));
    const Rgb c = Mix(Hex(0x3d7fd6), Hex(0xbfe3f7), Clamp01(float(y) / float(floorY)));
    for (int x = 0; x < width; ++x) out[x] = ToQRgb(c);
  }
  QPainter painter(&stage);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 230));
  const double s = double(height) / 360.0;
  for (const QPointF& p : {QPointF(0.2, 0.18), QPointF(0.72, 0.12), QPointF(0.9, 0.3)}) {
    const QPointF c(p.x() * width, p.y() * height);
    painter.drawEllipse(c, 34 * s, 14 * s);
    painter.drawEllipse(c + QPointF(18 * s, -8 * s), 20 * s, 14 * s);
    painter.drawEllipse(c + QPointF(-16 * s, -5 * s), 16 * s, 11 * s);
  }
  // The floor in perspective: rows of tiles shrinking towards the horizon.
  const double horizon = floorY - 40 * s;
  const double eye = double(width) / 2;
  for (int row = 0; row < 12; ++row) {
    // Depth z maps to the screen as horizon + (height - horizon) / z. Row 0 starts at z = 1, the
    // bottom edge of the image, and row 11 ends at z = 5.2, a little under the horizon.
    const double z0 = 1.0 + row * 0.35, z1 = z0 + 0.35;
    const double y0 = horizon + (double(height) - horizon) / z1 * 1.0;
    const double y1 = horizon + (double(height) - horizon) / z0 * 1.0;
    for (int col = -12; col < 12; ++col) {
      const double x00 = eye + col * 80 * s / z1, x01 = eye + (col + 1) * 80 * s / z1;
      const double x10 = eye + col * 80 * s / z0, x11 = eye + (col + 1) * 80 * s / z0;
      // col starts at -12, so an odd sum can give -1 as the remainder; a test for 1 would miss
      // those tiles.
      const bool dark = (row + col) % 2 != 0;
      painter.setBrush(dark ? QColor(52, 120, 86) : QColor(236, 226, 196));
      painter.drawPolygon(QPolygonF({QPointF(x00, y0), QPointF(x01, y0), QPointF(x11, y1), QPointF(x10, y1)}));
    }
  }
  // The haze starts in the sky's lowest colour, which hides the gap between the horizon and the
  // last row.
  QLinearGradient haze(0, horizon, 0, horizon + 60 * s);
  haze.setColorAt(0, QColor(191, 227, 247, 255));
  haze.setColorAt(1, QColor(191, 227, 247, 0));
  painter.fillRect(QRectF(0, horizon - 1, width, 60 * s), haze);
  return stage;
}

}  // namespace

// Frame f shows the moment f / frameCount of the loop. The moment 1 is left out because it equals
// frame 0.
std::vector<QImage> DrawBouncingBall(int width, int height, int frameCount) {
  const double s = double(height) / 360.0;
  const double floorY = double(height) * 0.86;
  const QImage stage = DrawStage(width, height, floorY);
  const double radius = 42 * s;
  const QColor segments[] = {QColor(230, 57, 70),   QColor(255, 255, 255), QColor(255, 190, 11),
                             QColor(255, 255, 255), QColor(58, 134, 255),  QColor(255, 255, 255)};
  std::vector<QImage> frames;
  for (int f = 0; f < frameCount; ++f) {
    const double loop = double(f) / double(frameCount);
    // With 48 frames, frame 12 gives bounce 0.5 and height01 1, the top of the first arc; frame 24
    // gives 0, back on the floor.
    const double bounce = std::fmod(loop * 2, 1.0);
    const double height01 = 4 * bounce * (1 - bounce);
    const double contact = std::min(bounce, 1 - bounce);
    const double squash = 1 - 0.22 * (1 - Smoothstep(0.0f, 0.07f, float(contact)));
    // One sine turn spans the two bounces, so both impacts fall where sway is 0, at the centre.
    const double sway = std::sin(loop * 2 * M_PI) * double(width) * 0.22;
    const double cx = double(width) / 2 + sway;
    // rx * rx * ry stays radius cubed, so the flattened ball keeps its volume by widening.
    const double ry = radius * squash, rx = radius / std::sqrt(squash);
    const double cy = floorY - ry - height01 * double(height) * 0.5;
    // A ball rolling without slipping turns by the distance it travels.
    const double spin = -sway / radius * 180.0 / M_PI;

    QImage frame = stage.copy();
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // At the top of an arc the shadow has half its size and its alpha drops from 120 to 60.
    const double shadowScale = 1.0 - 0.5 * height01;
    painter.setBrush(QColor(20, 40, 30, int(120 * shadowScale)));
    painter.drawEllipse(QPointF(cx, floorY), rx * 1.1 * shadowScale, 9 * s * shadowScale);

    QPainterPath ball;
    ball.addEllipse(QPointF(cx, cy), rx, ry);
    // The pies and the light rectangle reach past the ball; this clip cuts them to its outline.
    painter.setClipPath(ball);
    const QRectF box(cx - rx, cy - ry, rx * 2, ry * 2);
    for (int i = 0; i < 6; ++i) {
      painter.setBrush(segments[i]);
      // Angles are in sixteenths of a degree and grow counter-clockwise, hence the minus sign in
      // spin for a ball moving right.
      painter.drawPie(box.adjusted(-2, -2, 2, 2), int((spin + i * 60) * 16), 60 * 16);
    }
    QRadialGradient light(QPointF(cx - rx * 0.35, cy - ry * 0.4), radius * 1.5);
    light.setColorAt(0, QColor(255, 255, 255, 150));
    light.setColorAt(0.35, QColor(255, 255, 255, 0));
    light.setColorAt(0.8, QColor(0, 0, 30, 60));
    light.setColorAt(1, QColor(0, 0, 30, 140));
    painter.fillRect(box, light);
    painter.setClipping(false);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(QPointF(cx, cy), rx * 0.12, ry * 0.12);
    // The painter must let go of the frame before the image is moved from under it.
    painter.end();
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace kalivue::demo
