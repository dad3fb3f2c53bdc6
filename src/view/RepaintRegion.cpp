#include "view/RepaintRegion.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kalivue {
namespace {

// Up to this many rectangles go as they are.
constexpr int kExactRects = 64;
// Beyond, rectangles are gathered in bands of rows, and within a band those
// fewer columns apart than this are joined: sending the gap costs less than
// another request.
constexpr int kBandRows = 16;
constexpr int kJoinGap = 128;

QRect Logical(const QRect& device, double ratio) {
  if (ratio == 1.0) return device;
  const int left = static_cast<int>(std::floor(device.left() / ratio));
  const int top = static_cast<int>(std::floor(device.top() / ratio));
  const int right = static_cast<int>(std::ceil((device.right() + 1) / ratio));
  const int bottom = static_cast<int>(std::ceil((device.bottom() + 1) / ratio));
  return QRect(left, top, right - left, bottom - top);
}

// One band's pieces, joined where they are close: x-sorted, then merged.
void JoinBand(std::vector<QRect>& pieces, double ratio, QRegion& region) {
  std::sort(pieces.begin(), pieces.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
  QRect joined;
  for (const QRect& piece : pieces) {
    if (!joined.isNull() && piece.left() - (joined.right() + 1) < kJoinGap) {
      joined = joined.united(piece);
    } else {
      if (!joined.isNull()) region += Logical(joined, ratio);
      joined = piece;
    }
  }
  if (!joined.isNull()) region += Logical(joined, ratio);
  pieces.clear();
}

}  // namespace

QRegion RepaintRegion(const RevealMask& changed, double devicePixelRatio) {
  QRegion region;
  if (changed.size() <= static_cast<size_t>(kExactRects)) {
    for (const QRect& r : changed) region += Logical(r, devicePixelRatio);
    return region;
  }
  // Rectangles are cut at band edges so that a band's pieces can be joined
  // across; a tall one is cut into many pieces, but every piece stays exact.
  std::vector<std::vector<QRect>> bands;
  for (const QRect& r : changed) {
    if (r.isEmpty()) continue;
    const size_t last = static_cast<size_t>(r.bottom() / kBandRows);
    if (bands.size() <= last) bands.resize(last + 1);
    for (size_t band = static_cast<size_t>(r.top() / kBandRows); band <= last; ++band) {
      const int top = static_cast<int>(band) * kBandRows;
      bands[band].push_back(r.intersected(QRect(r.left(), top, r.width(), kBandRows)));
    }
  }
  for (std::vector<QRect>& pieces : bands) JoinBand(pieces, devicePixelRatio, region);
  return region;
}

}  // namespace kalivue
