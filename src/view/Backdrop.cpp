// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/Backdrop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <QRect>

#include "view/BlendRow.h"

namespace kalivue {
namespace {

// The blur is made on a picture this many times smaller than the frame, and
// enlarged at the end: a wide blur then costs a few small passes.
constexpr int kShrink = 16;
// Three box passes of this radius, in small pixels, come close to a Gaussian
// of about 3.5 small (55 screen) pixels.
constexpr int kBoxRadius = 3;
constexpr int kBoxPasses = 3;
// What the darkening keeps of each channel, out of 256.
constexpr std::uint32_t kKeep = 115;

// The part of a `source`-sized picture that has the frame's shape, around
// its centre: what covering the frame shows of it.
QRect CoverCrop(QSize source, QSize frame) {
  const double scale = std::max(static_cast<double>(frame.width()) / source.width(),
                                static_cast<double>(frame.height()) / source.height());
  const int w = std::clamp(static_cast<int>(std::lround(frame.width() / scale)), 1, source.width());
  const int h = std::clamp(static_cast<int>(std::lround(frame.height() / scale)), 1, source.height());
  return QRect((source.width() - w) / 2, (source.height() - h) / 2, w, h);
}

// One box pass along rows (`step` 1) or columns (`step` the row length) of
// `count` lines of `length` pixels, the edges repeated.
void BoxPass(std::vector<std::uint32_t>& pixels, int length, int count, int lineStride, int step) {
  std::vector<std::uint32_t> line(static_cast<size_t>(length));
  const int width = 2 * kBoxRadius + 1;
  for (int i = 0; i < count; ++i) {
    std::uint32_t* first = pixels.data() + static_cast<ptrdiff_t>(i) * lineStride;
    for (int x = 0; x < length; ++x) line[static_cast<size_t>(x)] = first[static_cast<ptrdiff_t>(x) * step];
    const auto at = [&line, length](int x) { return line[static_cast<size_t>(std::clamp(x, 0, length - 1))]; };
    std::uint32_t r = 0, g = 0, b = 0;
    for (int x = -kBoxRadius; x <= kBoxRadius; ++x) {
      const std::uint32_t p = at(x);
      r += (p >> 16) & 0xff;
      g += (p >> 8) & 0xff;
      b += p & 0xff;
    }
    for (int x = 0; x < length; ++x) {
      first[static_cast<ptrdiff_t>(x) * step] = 0xff000000U | (r / width) << 16 | (g / width) << 8 | (b / width);
      const std::uint32_t in = at(x + kBoxRadius + 1), out = at(x - kBoxRadius);
      r += ((in >> 16) & 0xff) - ((out >> 16) & 0xff);
      g += ((in >> 8) & 0xff) - ((out >> 8) & 0xff);
      b += (in & 0xff) - (out & 0xff);
    }
  }
}

// The `crop` of `picture` reduced to `small` by averaging the block of
// pixels under each small one: plenty before a blur this wide.
std::vector<std::uint32_t> Reduce(const QImage& picture, QRect crop, QSize small) {
  const int w = small.width(), h = small.height();
  std::vector<int> column(static_cast<size_t>(crop.width()));
  for (int x = 0; x < crop.width(); ++x) column[static_cast<size_t>(x)] = std::min(w - 1, x * w / crop.width());
  std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * h);
  std::vector<std::uint32_t> sums(static_cast<size_t>(w) * 4);
  for (int y = 0; y < h; ++y) {
    const int top = crop.top() + y * crop.height() / h;
    const int bottom = std::max(top + 1, crop.top() + (y + 1) * crop.height() / h);
    std::fill(sums.begin(), sums.end(), 0);
    for (int row = top; row < bottom; ++row) {
      const auto* line = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(row)) + crop.left();
      for (int x = 0; x < crop.width(); ++x) {
        std::uint32_t* sum = &sums[static_cast<size_t>(column[static_cast<size_t>(x)]) * 4];
        const std::uint32_t p = line[x];
        sum[0] += (p >> 16) & 0xff;
        sum[1] += (p >> 8) & 0xff;
        sum[2] += p & 0xff;
        sum[3] += 1;
      }
    }
    for (int x = 0; x < w; ++x) {
      const std::uint32_t* sum = &sums[static_cast<size_t>(x) * 4];
      const std::uint32_t n = std::max<std::uint32_t>(1, sum[3]);
      pixels[static_cast<size_t>(y) * w + x] = 0xff000000U | (sum[0] / n) << 16 | (sum[1] / n) << 8 | (sum[2] / n);
    }
  }
  return pixels;
}

// Where each of `target` samples falls between two of `source` samples
// (centres aligned): the first one and the weight of the second, out of 256.
struct Between {
  std::vector<int> first;
  std::vector<std::uint32_t> weight;
};
Between Interpolation(int source, int target) {
  Between between;
  between.first.resize(static_cast<size_t>(target));
  between.weight.resize(static_cast<size_t>(target));
  for (int i = 0; i < target; ++i) {
    const double at = std::clamp((i + 0.5) * source / target - 0.5, 0.0, source - 1.0);
    const int first = std::min(static_cast<int>(at), std::max(0, source - 2));
    between.first[static_cast<size_t>(i)] = first;
    between.weight[static_cast<size_t>(i)] =
        source > 1 ? static_cast<std::uint32_t>(std::lround((at - first) * 256.0)) : 0;
  }
  return between;
}

// The small picture enlarged to `frame` by linear interpolation: each small
// row widened once, then every frame row mixed from two wide rows.
QImage Enlarge(const std::vector<std::uint32_t>& pixels, QSize small, QSize frame) {
  const int w = small.width(), h = small.height(), wide = frame.width();
  const Between across = Interpolation(w, wide), down = Interpolation(h, frame.height());
  std::vector<std::uint32_t> rows(static_cast<size_t>(wide) * h);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* in = pixels.data() + static_cast<ptrdiff_t>(y) * w;
    std::uint32_t* out = rows.data() + static_cast<ptrdiff_t>(y) * wide;
    for (int x = 0; x < wide; ++x) {
      const int first = across.first[static_cast<size_t>(x)];
      const int second = std::min(first + 1, w - 1);
      BlendRow(in + first, in + second, out + x, 1, across.weight[static_cast<size_t>(x)]);
    }
  }
  QImage backdrop(frame, QImage::Format_RGB32);
  for (int y = 0; y < frame.height(); ++y) {
    const int first = down.first[static_cast<size_t>(y)];
    const int second = std::min(first + 1, h - 1);
    BlendRow(rows.data() + static_cast<ptrdiff_t>(first) * wide, rows.data() + static_cast<ptrdiff_t>(second) * wide,
             reinterpret_cast<std::uint32_t*>(backdrop.scanLine(y)), wide, down.weight[static_cast<size_t>(y)]);
  }
  return backdrop;
}

}  // namespace

QImage MakeBackdrop(const QImage& picture, QSize frame) {
  if (picture.isNull() || picture.depth() != 32 || frame.isEmpty()) return QImage();
  const QSize small(std::max(1, frame.width() / kShrink), std::max(1, frame.height() / kShrink));
  std::vector<std::uint32_t> pixels = Reduce(picture, CoverCrop(picture.size(), frame), small);
  const int w = small.width(), h = small.height();
  for (int pass = 0; pass < kBoxPasses; ++pass) {
    BoxPass(pixels, w, h, w, 1);
    BoxPass(pixels, h, w, 1, w);
  }
  for (std::uint32_t& p : pixels) {
    p = 0xff000000U | ((((p & 0xff00ffU) * kKeep) >> 8) & 0xff00ffU) | ((((p & 0xff00U) * kKeep) >> 8) & 0xff00U);
  }
  return Enlarge(pixels, small, frame);
}

}  // namespace kalivue
