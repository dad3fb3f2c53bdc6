// SPDX-License-Identifier: GPL-3.0-or-later
// Geometric and abstract pictures.

#include "Painting.h"
#include "Pictures.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace kalivue::demo {

// Draws a stained glass window, layered waves and tumbling cubes at the size asked for. The first
// two work out each pixel from its coordinates with the noise, hash and colour helpers and write
// it straight into the scan line; the third paints polygons through QPainter. Seeds are constants,
// so a given size gives the same noise each time.
QImage DrawRoseWindow(int size) {
  QImage image(size, size, QImage::Format_RGB32);
  const Rgb jewels[] = {Hex(0x1b3fa0), Hex(0xb0182c), Hex(0x1f7a3a), Hex(0xe0a81c),
                        Hex(0x5a2a8c), Hex(0x1a8c9c), Hex(0x2456c8), Hex(0xc83c1e)};
  const Rgb lead = Hex(0x17131a);
  const float half = float(size) / 2;
  const float cell = 0.085f;
  const float sector = 6.2831853f / 12.0f;
  for (int y = 0; y < size; ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size; ++x) {
      // Half a pixel is added to sample pixel centres; both axes then run from -1 to 1, and r
      // reaches about 1.41 in the corners.
      const float px = (float(x) + 0.5f - half) / half, py = (float(y) + 0.5f - half) / half;
      const float r = std::sqrt(px * px + py * py);
      Rgb c;
      if (r > 0.95f) {
        // Stone around the window.
        const float grain = Hash2(x / 2, y / 2, 3) * 0.08f + ValueNoise2(float(x) * 0.02f, float(y) * 0.02f, 4) * 0.05f;
        c = Hex(0x6b5e52) * (0.75f + grain - 0.25f * Smoothstep(0.95f, 1.4f, r));
        c = Mix(lead, c, Smoothstep(0.95f, 0.975f, r));
      } else {
        // Fold the plane into one mirrored twelfth: the window repeats like a kaleidoscope.
        float a = std::atan2(py, px);
        if (a < 0) a += 6.2831853f;
        // The sector is 30 degrees: an angle of 50 becomes 20 here and is mirrored to 10 below, so
        // neighbouring wedges meet without a seam.
        a = std::fmod(a, sector);
        if (a > sector / 2) a = sector - a;
        const float fx = r * std::cos(a) / cell, fy = r * std::sin(a) / cell;
        const int cx = int(std::floor(fx)), cy = int(std::floor(fy));
        float d1 = 1e9f, d2 = 1e9f;
        int id = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) {
            // The jitter keeps a point at least 0.15 from its cell's sides, so points of adjacent
            // cells stay 0.3 or more apart.
            const float sx = float(cx + i) + 0.15f + 0.7f * Hash2(cx + i, cy + j, 5);
            const float sy = float(cy + j) + 0.15f + 0.7f * Hash2(cx + i, cy + j, 6);
            const float d = std::sqrt((fx - sx) * (fx - sx) + (fy - sy) * (fy - sy));
            if (d < d1) {
              // The old nearest distance must move to d2 before d1 is replaced, or the second
              // nearest would be lost.
              d2 = d1;
              d1 = d;
              // Hashing the cell, not the pixel, gives one colour to all the pixels nearest to the
              // same point.
              id = int(HashU32(uint32_t(cx + i) * 73856093U ^ uint32_t(cy + j) * 19349663U) % 8U);
            } else if (d < d2) {
              d2 = d;
            }
          }
        if (r < 0.13f) id = 3;
        const float ring =
            std::min({std::fabs(r - 0.13f), std::fabs(r - 0.42f), std::fabs(r - 0.72f), std::fabs(r - 0.95f)});
        const float glow = 0.7f + 0.45f * (1.0f - Clamp01(d1 * 1.4f));
        c = jewels[id] * glow * (1.05f - 0.3f * r);
        // d2 - d1 is zero where two panes meet and grows away from there; cell turns it back into
        // window units. Taking the smaller of this and ring draws pane borders and circles with
        // the same lead.
        const float edge = std::min((d2 - d1) * cell * 0.5f, ring);
        c = Mix(lead, c, Smoothstep(0.0035f, 0.007f, edge));
      }
      out[x] = ToQRgb(c);
    }
  }
  return image;
}

QImage DrawWaves(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  const float H = float(height), W = float(width);
  constexpr int kBands = 9;
  std::vector<std::vector<float>> edge(kBands, std::vector<float>(static_cast<size_t>(width)));
  for (int k = 0; k < kBands; ++k)
    for (int x = 0; x < width; ++x) {
      // Edges depend on the column alone, so they are computed once. Before the waviness, band 0
      // starts at 0.08 of the height and band 8 at 0.92.
      const float u = float(x) / W;
      edge[size_t(k)][size_t(x)] =
          H * (0.08f + 0.105f * float(k) + 0.035f * std::sin(u * (3.0f + 0.4f * float(k)) + float(k) * 1.3f) +
               0.02f * Fbm1(u * 2.0f + float(k), 3, 80U + uint32_t(k)));
    }
  for (int y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // Band -1 is the area above the first edge. It takes t = 0 and skips the shading below,
      // having no edge to index.
      int band = -1;
      while (band + 1 < kBands && float(y) >= edge[size_t(band + 1)][size_t(x)]) ++band;
      const float t = (float(band) + 1.0f) / float(kBands);
      Rgb c = CosinePalette(t * 0.8f + float(x) / W * 0.15f, {0.55f, 0.45f, 0.55f}, {0.4f, 0.35f, 0.35f},
                            {0.8f, 0.8f, 0.6f}, {0.55f, 0.7f, 0.85f});
      if (band >= 0) {
        // Each band casts a soft shadow on the one behind it.
        const float below = (float(y) - edge[size_t(band)][size_t(x)]) / H;
        // At the edge itself the colour falls to 0.65 of its value and gains 0.25 white; the white
        // line fades ten times faster than the shadow.
        c = c * (1.0f - 0.35f * std::exp(-below / 0.02f)) + Hex(0xffffff) * (0.25f * std::exp(-below / 0.002f));
      }
      c = c * (1.0f - 0.25f * Smoothstep(0.5f, 1.2f, std::hypot(float(x) / W - 0.5f, float(y) / H - 0.5f) * 1.6f));
      // At most 0.75 of an 8-bit step either way, equal on the three channels: it breaks up
      // visible steps in the slow ramps without tinting them.
      const float g = (Hash2(x, y, 81) - 0.5f) * (1.5f / 255.0f);
      out[x] = ToQRgb({c.r + g, c.g + g, c.b + g});
    }
  }
  return image;
}

QImage DrawTumblingBlocks(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const double side = double(height) / 14.0;
  const double w = std::sqrt(3.0) * side;
  painter.setPen(QPen(QColor(20, 20, 30), side * 0.03));
  int row = 0;
  // A block is a hexagon 2 sides high and w wide. Rows 1.5 sides apart, with odd rows shifted by w
  // / 2, interlock without gaps; running past the right and bottom edges fills the borders with
  // partial blocks.
  for (double cy = 0; cy < double(height) + 2 * side; cy += 1.5 * side, ++row) {
    for (double cx = (row % 2) ? w / 2 : 0; cx < double(width) + w; cx += w) {
      const double u = cx / double(width), v = cy / double(height);
      // The sum can pass 1 near the bottom right, so it is wrapped into the range fromHsvF
      // accepts.
      const double hue = std::fmod(0.55 + 0.35 * u + 0.15 * v + 0.04 * std::sin(cy * 0.01 + cx * 0.004), 1.0);
      const QPointF c(cx, cy);
      const QPointF l(cx - w / 2, cy - side / 2), r(cx + w / 2, cy - side / 2);
      const QPointF lb(cx - w / 2, cy + side / 2), rb(cx + w / 2, cy + side / 2);
      const QPointF top(cx, cy - side), bottom(cx, cy + side);
      // Three rhombi share the centre c. One hue at falling brightness, 0.98, 0.78 and 0.5, makes
      // them read as the faces of a lit cube.
      painter.setBrush(QColor::fromHsvF(float(hue), 0.35f, 0.98f));
      painter.drawPolygon(QPolygonF({c, l, top, r}));
      painter.setBrush(QColor::fromHsvF(float(hue), 0.7f, 0.78f));
      painter.drawPolygon(QPolygonF({c, l, lb, bottom}));
      painter.setBrush(QColor::fromHsvF(float(hue), 0.85f, 0.5f));
      painter.drawPolygon(QPolygonF({c, bottom, rb, r}));
    }
  }
  return image;
}

}  // namespace kalivue::demo
