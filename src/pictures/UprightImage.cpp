// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/UprightImage.h"

#include <algorithm>
#include <cstdint>

namespace kalivue {

namespace {

// Where upright pixel (x, y) comes from in the stored picture, as a start
// and a step for each upright axis, in pixels of the stored picture.
struct Walk {
  qsizetype origin;  // stored offset of upright (0, 0)
  qsizetype stepX;   // stored offset change for x + 1
  qsizetype stepY;   // stored offset change for y + 1
};

Walk WalkFor(Orientation orientation, qsizetype w, qsizetype h, qsizetype stride) {
  switch (orientation) {
    case Orientation::Upright: break;
    case Orientation::Mirrored: return {w - 1, -1, stride};
    case Orientation::HalfTurn: return {(h - 1) * stride + w - 1, -1, -stride};
    case Orientation::Flipped: return {(h - 1) * stride, 1, -stride};
    case Orientation::Transposed: return {0, stride, 1};
    case Orientation::QuarterClockwise: return {(h - 1) * stride, -stride, 1};
    case Orientation::Transversed: return {(h - 1) * stride + w - 1, -stride, -1};
    case Orientation::QuarterAnticlockwise: return {w - 1, stride, -1};
  }
  return {0, 1, stride};
}

}  // namespace

QSize StoredSize(QSize upright, Orientation orientation) {
  return SwapsSides(orientation) ? upright.transposed() : upright;
}

QImage TurnUpright(const QImage& stored, Orientation orientation) {
  if (orientation == Orientation::Upright || stored.isNull()) return stored;
  if (stored.depth() != 32) return TurnUpright(stored.convertToFormat(QImage::Format_RGB32), orientation);
  QImage upright(StoredSize(stored.size(), orientation), stored.format());
  if (upright.isNull()) return {};
  const auto* source = reinterpret_cast<const std::uint32_t*>(stored.constBits());
  const qsizetype stride = stored.bytesPerLine() / 4;
  const Walk walk = WalkFor(orientation, stored.width(), stored.height(), stride);
  // Square tiles keep the stored rows a quarter turn reads across in cache.
  constexpr int kTile = 64;
  const int width = upright.width(), height = upright.height();
  for (int top = 0; top < height; top += kTile) {
    for (int left = 0; left < width; left += kTile) {
      const int right = std::min(left + kTile, width), bottom = std::min(top + kTile, height);
      for (int y = top; y < bottom; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(upright.scanLine(y));
        const std::uint32_t* in = source + walk.origin + y * walk.stepY + left * walk.stepX;
        for (int x = left; x < right; ++x, in += walk.stepX) out[x] = *in;
      }
    }
  }
  return upright;
}

}  // namespace kalivue
