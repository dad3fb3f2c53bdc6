// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/RepaintRegion.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kalivue {
namespace {

// Up to this many rectangles go as they are.
constexpr int kExactRects = 64;
// Beyond, the rows are cut into bands and, within a band, rectangles fewer
// columns apart than this are joined: sending the gap costs less than another
// request. Each joined piece fills its band's rows, which gives a region in
// Qt's own banded form, built in one pass rather than by one union a piece.
constexpr int kBandRows = 4;
constexpr int kJoinGap = 48;
// Up to this many rectangles are painted one at a time.
constexpr int kRectByRectPaint = 128;

QRect Logical(const QRect& device, double ratio) {
  if (ratio == 1.0) return device;
  const int left = static_cast<int>(std::floor(device.left() / ratio));
  const int top = static_cast<int>(std::floor(device.top() / ratio));
  const int right = static_cast<int>(std::ceil((device.right() + 1) / ratio));
  const int bottom = static_cast<int>(std::ceil((device.bottom() + 1) / ratio));
  return QRect(left, top, right - left, bottom - top);
}

// `rects` joined in bands of `bandRows` rows, in Qt's banded order.
std::vector<QRect> JoinInBands(const std::vector<QRect>& rects, int bandRows) {
  std::vector<std::vector<std::pair<int, int>>> bands;  // column spans per band
  int lastRow = 0;
  for (const QRect& r : rects) {
    const size_t last = static_cast<size_t>(r.bottom() / bandRows);
    if (bands.size() <= last) bands.resize(last + 1);
    for (size_t band = static_cast<size_t>(r.top() / bandRows); band <= last; ++band) {
      bands[band].emplace_back(r.left(), r.right() + 1);
    }
    lastRow = std::max(lastRow, r.bottom() + 1);
  }
  std::vector<QRect> pieces;
  for (size_t band = 0; band < bands.size(); ++band) {
    std::vector<std::pair<int, int>>& spans = bands[band];
    std::sort(spans.begin(), spans.end());
    const int top = static_cast<int>(band) * bandRows, rows = std::min(bandRows, lastRow - top);
    for (size_t i = 0; i < spans.size();) {
      auto [x0, x1] = spans[i++];
      while (i < spans.size() && spans[i].first - x1 < kJoinGap) x1 = std::max(x1, spans[i++].second);
      pieces.emplace_back(x0, top, x1 - x0, rows);
    }
  }
  return pieces;
}

}  // namespace

QRegion RepaintRegion(const RevealMask& changed, double devicePixelRatio, int mostRects, bool* exact) {
  QRegion region;
  const bool few = changed.size() <= static_cast<size_t>(kExactRects);
  if (exact != nullptr) *exact = few && devicePixelRatio == 1.0;
  if (few) {
    for (const QRect& r : changed) region += Logical(r, devicePixelRatio);
    return region;
  }
  // Bands in logical rows, so that the pieces stay banded after the scale.
  std::vector<QRect> rects;
  rects.reserve(changed.size());
  int bottom = 0;
  for (const QRect& device : changed) {
    const QRect r = Logical(device, devicePixelRatio);
    if (r.isEmpty() || r.top() < 0) continue;
    rects.push_back(r);
    bottom = std::max(bottom, r.bottom());
  }
  // Bands grow until the pieces are few enough; at worst, one rectangle.
  const size_t most = static_cast<size_t>(std::max(1, mostRects));
  std::vector<QRect> pieces;
  for (int bandRows = std::max(1, static_cast<int>(std::lround(kBandRows / devicePixelRatio)));; bandRows *= 2) {
    pieces = JoinInBands(rects, bandRows);
    if (pieces.size() <= most) break;
    if (bandRows > bottom) {
      QRect all;
      for (const QRect& piece : pieces) all = all.united(piece);
      return QRegion(all);
    }
  }
  region.setRects(pieces.data(), static_cast<int>(pieces.size()));
  return region;
}

int MostRepaintRects(const QString& platformName) {
  return platformName.startsWith(QLatin1String("wayland")) ? 128 : 4096;
}

void PaintEachArea(QPainter& painter, const QRegion& region, const std::function<void(const QRect& area)>& paint) {
  // What the caller paints next (the caption) is not cut to the last area.
  painter.save();
  if (region.rectCount() <= kRectByRectPaint) {
    for (const QRect& area : region) {
      painter.setClipRect(area);
      paint(area);
    }
  } else {
    // Too many to clip one by one: through the region's clip, a band of
    // rows at a time, so that each call blends too few spans for the
    // thread pool.
    painter.setClipRegion(region);
    QRect band;
    for (const QRect& r : region) {
      if (!band.isNull() && r.top() != band.top()) {
        paint(band);
        band = QRect();
      }
      band = band.united(r);
    }
    if (!band.isNull()) paint(band);
  }
  painter.restore();
}

}  // namespace kalivue
