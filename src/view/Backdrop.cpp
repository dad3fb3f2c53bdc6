#include "view/Backdrop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <QRect>

#include "pictures/Resample.h"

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

}  // namespace

QImage MakeBackdrop(const QImage& picture, QSize frame) {
  if (picture.isNull() || picture.depth() != 32 || frame.isEmpty()) return QImage();
  const QSize small(std::max(1, frame.width() / kShrink), std::max(1, frame.height() / kShrink));

  // The covering part of the picture, reduced to the small size.
  const QRect crop = CoverCrop(picture.size(), frame);
  QImage reduced(small, QImage::Format_RGB32);
  reduced.fill(Qt::black);
  {
    RowResampler down(crop.width(), crop.height(), &reduced);
    for (int y = crop.top(); y <= crop.bottom(); ++y)
      down.PushRow(reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y)) + crop.left());
    down.Finish();
  }

  // Blurred and darkened while small.
  const int w = small.width(), h = small.height();
  std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(reduced.constScanLine(y));
    std::copy(row, row + w, pixels.begin() + static_cast<ptrdiff_t>(y) * w);
  }
  for (int pass = 0; pass < kBoxPasses; ++pass) {
    BoxPass(pixels, w, h, w, 1);
    BoxPass(pixels, h, w, 1, w);
  }
  for (std::uint32_t& p : pixels) {
    p = 0xff000000U | ((((p & 0xff00ffU) * kKeep) >> 8) & 0xff00ffU) | ((((p & 0xff00U) * kKeep) >> 8) & 0xff00U);
  }

  // Enlarged to the frame; linear interpolation keeps it smooth.
  QImage backdrop(frame, QImage::Format_RGB32);
  backdrop.fill(Qt::black);
  RowResampler up(w, h, &backdrop);
  for (int y = 0; y < h; ++y) up.PushRow(pixels.data() + static_cast<ptrdiff_t>(y) * w);
  up.Finish();
  return backdrop;
}

}  // namespace kalivue
