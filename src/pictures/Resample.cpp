// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalivue {

namespace {

constexpr float kNegligible = 1e-5f;
constexpr int kMaxPullTaps = 6;

uint32_t Channel(float v) { return static_cast<uint32_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255)); }

// The output indexes whose taps reach source indexes [first, end), as
// [*from, *to); empty when none does.
void Reached(const Taps& t, int first, int end, int* from, int* to) {
  *from = 0;
  *to = 0;
  for (int x = 0; x < static_cast<int>(t.start.size()); ++x) {
    const size_t ux = static_cast<size_t>(x);
    if (t.start[ux] >= end || t.start[ux] + t.count[ux] <= first) continue;
    if (*to == 0) *from = x;
    *to = x + 1;
  }
}

}  // namespace

Taps MakeTaps(int source, int target) {
  Taps t;
  t.start.resize(static_cast<size_t>(target));
  t.count.resize(static_cast<size_t>(target));
  t.offset.resize(static_cast<size_t>(target));
  t.weight.reserve(static_cast<size_t>(source) + 2 * static_cast<size_t>(target));
  const double scale = static_cast<double>(source) / target;
  for (int x = 0; x < target; ++x) {
    const size_t ux = static_cast<size_t>(x);
    t.offset[ux] = static_cast<int>(t.weight.size());
    if (source > target) {
      // A tent as wide as two output pixels: it weakens detail finer than
      // the output can show far more than a plain box, so no moire beats.
      const double centre = (x + 0.5) * scale;
      int first = std::max(0, static_cast<int>(std::floor(centre - scale)));
      const int last = std::min(source - 1, static_cast<int>(std::ceil(centre + scale)));
      std::vector<float> w;
      for (int i = first; i <= last; ++i) {
        w.push_back(static_cast<float>(std::max(0.0, 1.0 - std::abs(i + 0.5 - centre) / scale)));
      }
      size_t lo = 0;
      size_t hi = w.size();
      while (hi - lo > 1 && w[lo] < kNegligible) ++lo;
      while (hi - lo > 1 && w[hi - 1] < kNegligible) --hi;
      first += static_cast<int>(lo);
      float total = 0;
      for (size_t k = lo; k < hi; ++k) total += w[k];
      for (size_t k = lo; k < hi; ++k) t.weight.push_back(w[k] / total);
      t.start[ux] = first;
      t.count[ux] = static_cast<int>(hi - lo);
    } else {
      double s = (x + 0.5) * scale - 0.5;
      s = std::clamp(s, 0.0, static_cast<double>(source - 1));
      const int lo = static_cast<int>(std::floor(s));
      const float f = static_cast<float>(s - lo);
      t.start[ux] = lo;
      if (f < kNegligible || lo + 1 >= source) {
        t.count[ux] = 1;
        t.weight.push_back(1.0f);
      } else {
        t.count[ux] = 2;
        t.weight.push_back(1.0f - f);
        t.weight.push_back(f);
      }
    }
    t.maxCount = std::max(t.maxCount, t.count[ux]);
  }
  return t;
}

RowResampler::RowResampler(int sourceWidth, int sourceHeight, QImage* out, bool bottomUp)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      out_(out),
      bottomUp_(bottomUp),
      h_(MakeTaps(sourceWidth, out->width())),
      v_(MakeTaps(sourceHeight, out->height())),
      pull_(v_.maxCount <= kMaxPullTaps),
      copy_(sourceWidth == out->width() && sourceHeight == out->height()) {
  if (copy_) return;
  const int height = out->height();
  rowFloats_ = static_cast<size_t>(out->width()) * 3;
  if (pull_) {
    slotCount_ = v_.maxCount;
  } else {
    // The most output rows that one source row reaches at once.
    int most = 1;
    int first = 0;
    for (int i = 0, y = 0; i < sourceHeight && first < height; ++i) {
      while (first < height && v_.start[first] + v_.count[first] <= i) ++first;
      y = std::max(y, first);
      while (y < height && v_.start[y] <= i) ++y;
      most = std::max(most, y - first);
    }
    slotCount_ = most;
  }
  slots_.assign(static_cast<size_t>(slotCount_) * rowFloats_, 0.0f);
  hrow_.assign(rowFloats_, 0.0f);
  sum_.assign(rowFloats_, 0.0f);
}

void RowResampler::Horizontal(const uint32_t* row, float* out) const {
  const int width = out_->width();
  if (row == nullptr) {
    std::fill(out, out + rowFloats_, 0.0f);
    return;
  }
  if (sourceWidth_ == width) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      out[3 * x] = static_cast<float>(p & 0xff);
      out[3 * x + 1] = static_cast<float>((p >> 8) & 0xff);
      out[3 * x + 2] = static_cast<float>((p >> 16) & 0xff);
    }
    return;
  }
  const float* weights = h_.weight.data();
  for (int x = 0; x < width; ++x) {
    const uint32_t* p = row + h_.start[static_cast<size_t>(x)];
    const float* w = weights + h_.offset[static_cast<size_t>(x)];
    const int n = h_.count[static_cast<size_t>(x)];
    float b = 0, g = 0, r = 0;
    for (int k = 0; k < n; ++k) {
      const uint32_t v = p[k];
      b += w[k] * static_cast<float>(v & 0xff);
      g += w[k] * static_cast<float>((v >> 8) & 0xff);
      r += w[k] * static_cast<float>((v >> 16) & 0xff);
    }
    out[3 * x] = b;
    out[3 * x + 1] = g;
    out[3 * x + 2] = r;
  }
}

void RowResampler::PushRow(const uint32_t* row) {
  if (pushed_ >= sourceHeight_) return;
  const int i = pushed_++;
  if (copy_) {
    if (row != nullptr) CopyRow(bottomUp_ ? sourceHeight_ - 1 - i : i, row);
    return;
  }
  const int height = out_->height();
  if (pull_) {
    Horizontal(row, Slot(i));
  } else {
    // Black adds nothing: only rows with colour are spread out.
    if (row != nullptr) Horizontal(row, hrow_.data());
    for (int y = nextY_; y < height && v_.start[static_cast<size_t>(y)] <= i; ++y) {
      float* acc = Slot(y);
      if (y >= openedY_) {
        std::fill(acc, acc + rowFloats_, 0.0f);
        openedY_ = y + 1;
      }
      const size_t uy = static_cast<size_t>(y);
      if (row == nullptr || i >= v_.start[uy] + v_.count[uy]) continue;
      const float w = v_.weight[static_cast<size_t>(v_.offset[uy] + i - v_.start[uy])];
      const float* h = hrow_.data();
      for (size_t k = 0; k < rowFloats_; ++k) acc[k] += w * h[k];
    }
  }
  EmitReady(false);
}

void RowResampler::EmitReady(bool finishing) {
  const int height = out_->height();
  while (nextY_ < height) {
    const size_t uy = static_cast<size_t>(nextY_);
    const int first = v_.start[uy];
    const int end = v_.start[uy] + v_.count[uy];
    if (end > pushed_ && !(finishing && first < pushed_)) return;
    if (pull_) {
      const float* w = &v_.weight[static_cast<size_t>(v_.offset[uy])];
      std::fill(sum_.begin(), sum_.end(), 0.0f);
      for (int i = first; i < std::min(end, pushed_); ++i) {
        const float* h = Slot(i);
        const float wi = w[i - first];
        for (size_t k = 0; k < rowFloats_; ++k) sum_[k] += wi * h[k];
      }
      Emit(nextY_, sum_.data());
    } else {
      Emit(nextY_, nextY_ < openedY_ ? Slot(nextY_) : hrow_.data());
    }
    ++nextY_;
  }
}

void RowResampler::Finish() {
  if (!copy_) EmitReady(true);
}

void RowResampler::CopyRow(int y, const uint32_t* row) {
  auto* dst = reinterpret_cast<uint32_t*>(out_->scanLine(y));
  const int width = out_->width();
  for (int x = 0; x < width; ++x) dst[x] = 0xff000000u | row[x];
}

void RowResampler::Emit(int y, const float* values) {
  const int row = bottomUp_ ? out_->height() - 1 - y : y;
  auto* dst = reinterpret_cast<uint32_t*>(out_->scanLine(row));
  const int width = out_->width();
  for (int x = 0; x < width; ++x) {
    dst[x] = 0xff000000u | Channel(values[3 * x + 2]) << 16 | Channel(values[3 * x + 1]) << 8 | Channel(values[3 * x]);
  }
}

CanvasReducer::CanvasReducer(int sourceWidth, int sourceHeight, QImage* out)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      out_(out),
      h_(MakeTaps(sourceWidth, out->width())),
      v_(MakeTaps(sourceHeight, out->height())) {}

void CanvasReducer::Update(QRect changed, const Rows& rows) {
  changed &= QRect(0, 0, sourceWidth_, sourceHeight_);
  if (changed.isEmpty()) return;
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  Reached(h_, changed.left(), changed.right() + 1, &x0, &x1);
  Reached(v_, changed.top(), changed.bottom() + 1, &y0, &y1);
  if (x0 >= x1 || y0 >= y1) return;
  const int* starts = h_.start.data();
  const int* counts = h_.count.data();
  const int* offsets = h_.offset.data();
  const float* weights = h_.weight.data();
  // The source columns those output pixels read.
  const int first = starts[x0];
  int end = first;
  for (int x = x0; x < x1; ++x) end = std::max(end, starts[x] + counts[x]);
  sum_.resize(static_cast<size_t>(x1 - x0) * 3);
  // The same sums in the same order as RowResampler's, so that the floats
  // round alike: each source row across, then down the rows.
  for (int y = y0; y < y1; ++y) {
    const size_t uy = static_cast<size_t>(y);
    std::fill(sum_.begin(), sum_.end(), 0.0f);
    for (int i = v_.start[uy]; i < v_.start[uy] + v_.count[uy]; ++i) {
      const float wi = v_.weight[static_cast<size_t>(v_.offset[uy] + i - v_.start[uy])];
      const uint32_t* row = rows(i, first, end);
      // Black adds nothing, as in RowResampler: the sums come out the same.
      if (row == nullptr) continue;
      read_ += end - first;
      float* sum = sum_.data();
      for (int x = x0; x < x1; ++x, sum += 3) {
        const uint32_t* p = row + starts[x];
        const float* w = weights + offsets[x];
        float b = 0, g = 0, r = 0;
        for (int k = 0; k < counts[x]; ++k) {
          const uint32_t v = p[k];
          b += w[k] * static_cast<float>(v & 0xff);
          g += w[k] * static_cast<float>((v >> 8) & 0xff);
          r += w[k] * static_cast<float>((v >> 16) & 0xff);
        }
        sum[0] += wi * b;
        sum[1] += wi * g;
        sum[2] += wi * r;
      }
    }
    auto* dst = reinterpret_cast<uint32_t*>(out_->scanLine(y));
    const float* sum = sum_.data();
    for (int x = x0; x < x1; ++x, sum += 3)
      dst[x] = 0xff000000u | Channel(sum[2]) << 16 | Channel(sum[1]) << 8 | Channel(sum[0]);
  }
}

}  // namespace kalivue
