// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalivue {

namespace {

// Resizes pictures with separate weights across and down, both built by MakeTaps. RowResampler
// takes source rows in order: each push filters the row across, stores or accumulates it, and then
// writes the output rows whose last source row has arrived. Finish must follow the last push, so
// that rows still waiting for missing source rows are written too. CanvasReducer applies the same
// weights to a canvas it can read at random, rebuilding just the output pixels that a change
// touches.
constexpr float kNegligible = 1e-5f;
// Also the size of the stack arrays in EmitReady, so pull mode may be chosen only when no output
// row has more taps than this.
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
    // A hit leaves *to at 1 or more, so a *to of 0 means that no index was found yet.
    if (*to == 0) *from = x;
    *to = x + 1;
  }
}

// A pixel's blue, green, red and an unused lane, summed at once. Each lane
// is a float of its own, so the sums round as they would channel by channel
// (CanvasReducer's, for one).
using Lanes = float __attribute__((vector_size(16)));
using IntLanes = int __attribute__((vector_size(16)));

// Copied by memcpy because the pointer promises only a float's alignment, not the vector's 16
// bytes.
Lanes Load(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store(float* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// An output pixel from its summed lanes, each rounded as Channel() rounds.
inline uint32_t Pixel(Lanes v) {
  // The conversion truncates, so the half added first makes it round: 127.5 gives 128.
  const IntLanes c = __builtin_convertvector(v + 0.5f, IntLanes);
  const auto channel = [&c](int lane) { return static_cast<uint32_t>(std::clamp(static_cast<int>(c[lane]), 0, 255)); };
  return 0xff000000u | channel(2) << 16 | channel(1) << 8 | channel(0);
}

// acc += w * add, across `count` floats (a multiple of four).
void AddWeighted(float* acc, const float* add, float w, size_t count) {
  for (size_t k = 0; k < count; k += 4) Store(acc + k, Load(acc + k) + w * Load(add + k));
}

void Widen(const uint32_t* row, int width, float* out) {
  for (int x = 0; x < width; ++x) {
    const uint32_t p = row[x];
    const IntLanes c = {static_cast<int>(p & 0xff), static_cast<int>((p >> 8) & 0xff),
                        static_cast<int>((p >> 16) & 0xff), 0};
    Store(out + 4 * static_cast<size_t>(x), __builtin_convertvector(c, Lanes));
  }
}

void Widen(const uint8_t* row, int width, float* out) {
  for (int x = 0; x < width; ++x, row += 3) {
    // Stored red first, but put in the lanes blue first, so both Widen forms feed the same sums.
    const IntLanes c = {row[2], row[1], row[0], 0};
    Store(out + 4 * static_cast<size_t>(x), __builtin_convertvector(c, Lanes));
  }
}

uint32_t Opaque(const uint32_t* row, int x) { return 0xff000000u | row[x]; }

uint32_t Opaque(const uint8_t* row, int x) {
  const uint8_t* p = row + 3 * static_cast<size_t>(x);
  return 0xff000000u | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

}  // namespace

// Taps for one axis; source must be at least 1. Reducing 4 to 2 gives scale 2 and, for output 0,
// centre 1: sources 0 to 3 weigh 0.75, 0.75, 0.25 and 0. The last is trimmed and the rest divided
// by 1.75, leaving start 0, count 3 and weights 3/7, 3/7, 1/7. Output 1 mirrors it from start 1.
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
      // Trims the near-zero ends, which would otherwise make callers wait for and read samples
      // that add nothing; one tap is always kept.
      size_t lo = 0;
      size_t hi = w.size();
      while (hi - lo > 1 && w[lo] < kNegligible) ++lo;
      while (hi - lo > 1 && w[hi - 1] < kNegligible) --hi;
      first += static_cast<int>(lo);
      float total = 0;
      for (size_t k = lo; k < hi; ++k) total += w[k];
      // Dividing by the total makes the weights sum to 1, so outputs at the border, where the tent
      // is cut off, do not darken.
      for (size_t k = lo; k < hi; ++k) t.weight.push_back(w[k] / total);
      t.start[ux] = first;
      t.count[ux] = static_cast<int>(hi - lo);
    } else {
      // Lines up pixel centres. Enlarging 2 to 4, output 1 falls at 0.25 and mixes sources 0 and 1
      // as 0.75 and 0.25; output 0 falls at -0.25 and is clamped to source 0.
      double s = (x + 0.5) * scale - 0.5;
      s = std::clamp(s, 0.0, static_cast<double>(source - 1));
      const int lo = static_cast<int>(std::floor(s));
      const float f = static_cast<float>(s - lo);
      t.start[ux] = lo;
      // Also the case of equal sizes, where each output is one source at weight 1, and of the last
      // source, which has no neighbour to mix with.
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

// Members are initialised in the order the class declares them, so v_ must stay declared before
// pull_, which reads its maxCount.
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
  rowFloats_ = static_cast<size_t>(out->width()) * 4;
  if (pull_) {
    // A ring of the latest source rows. It is long enough because an output row is written as soon
    // as its last source row is in, before a later push can overwrite its first.
    slotCount_ = v_.maxCount;
  } else {
    // The most output rows that one source row reaches at once.
    int most = 1;
    // Slides a window of the output rows open at source row i. With taps [0, 3) and [1, 4), source
    // row 1 lies in both, so two accumulators are needed.
    int first = 0;
    for (int i = 0, y = 0; i < sourceHeight && first < height; ++i) {
      while (first < height && v_.start[first] + v_.count[first] <= i) ++first;
      y = std::max(y, first);
      while (y < height && v_.start[y] <= i) ++y;
      most = std::max(most, y - first);
    }
    slotCount_ = most;
  }
  wide_.assign(static_cast<size_t>(sourceWidth) * 4, 0.0f);
  hWeights_.reserve(h_.weight.size() * 4);
  // Repeated so that one Load gives a weight for all four lanes of a pixel.
  for (const float w : h_.weight) hWeights_.insert(hWeights_.end(), 4, w);
  slots_.assign(static_cast<size_t>(slotCount_) * rowFloats_, 0.0f);
  hrow_.assign(rowFloats_, 0.0f);
}

void RowResampler::Horizontal(bool black, float* out) const {
  if (black) {
    std::fill(out, out + rowFloats_, 0.0f);
    return;
  }
  // At equal widths each output column has a single tap of weight 1, so a copy gives the same
  // floats.
  if (sourceWidth_ == out_->width()) {
    std::copy(wide_.begin(), wide_.end(), out);
    return;
  }
  const int width = out_->width();
  for (int x = 0; x < width; ++x) {
    const size_t ux = static_cast<size_t>(x);
    const float* p = wide_.data() + 4 * static_cast<size_t>(h_.start[ux]);
    const float* w = hWeights_.data() + 4 * static_cast<size_t>(h_.offset[ux]);
    const size_t n = 4 * static_cast<size_t>(h_.count[ux]);
    Lanes sum = {0, 0, 0, 0};
    for (size_t k = 0; k < n; k += 4) sum += Load(w + k) * Load(p + k);
    Store(out + 4 * ux, sum);
  }
}

template <typename Pixel>
void RowResampler::Push(const Pixel* row) {
  // Surplus rows are dropped; in copy mode they would index lines outside the image.
  if (pushed_ >= sourceHeight_) return;
  if (copy_) {
    const int y = bottomUp_ ? sourceHeight_ - 1 - pushed_ : pushed_;
    ++pushed_;
    // The row is still counted, so later rows land on their own lines; this one stays black as the
    // image came.
    if (row == nullptr) return;
    auto* dst = reinterpret_cast<uint32_t*>(out_->scanLine(y));
    for (int x = 0; x < sourceWidth_; ++x) dst[x] = Opaque(row, x);
    return;
  }
  if (row != nullptr) Widen(row, sourceWidth_, wide_.data());
  PushWide(row == nullptr);
}

void RowResampler::PushRow(const uint32_t* row) { Push(row); }

void RowResampler::PushRgbRow(const uint8_t* row) { Push(row); }

void RowResampler::PushWide(bool black) {
  // pushed_ moves on before EmitReady runs, which reads it as the number of rows that have
  // arrived.
  const int i = pushed_++;
  const int height = out_->height();
  if (pull_) {
    // A black row must be written too, since the slot may still hold an older source row.
    Horizontal(black, Slot(i));
  } else {
    // Black adds nothing: only rows with colour are spread out.
    if (!black) Horizontal(false, hrow_.data());
    for (int y = nextY_; y < height && v_.start[static_cast<size_t>(y)] <= i; ++y) {
      float* acc = Slot(y);
      // First reach of this output row: its slot may hold the sums of one already written, so it
      // is cleared, even when the source row is black.
      if (y >= openedY_) {
        std::fill(acc, acc + rowFloats_, 0.0f);
        openedY_ = y + 1;
      }
      const size_t uy = static_cast<size_t>(y);
      if (black || i >= v_.start[uy] + v_.count[uy]) continue;
      AddWeighted(acc, hrow_.data(), v_.weight[static_cast<size_t>(v_.offset[uy] + i - v_.start[uy])], rowFloats_);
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
    // Output rows leave in order, so the first incomplete one stops the loop. When finishing, a
    // row with at least one source row is still written, and its missing taps count as black.
    if (end > pushed_ && !(finishing && first < pushed_)) return;
    if (pull_) {
      const float* weights = &v_.weight[static_cast<size_t>(v_.offset[uy])];
      const float* rows[kMaxPullTaps];
      float w[kMaxPullTaps];
      // Fewer than all taps only when finishing. With weights 3/7, 3/7, 1/7 and two white rows
      // pushed, the sum is 218.6 and the pixel 219; the weights are not scaled up again.
      const int n = std::min(end, pushed_) - first;
      for (int t = 0; t < n; ++t) rows[t] = Slot(first + t), w[t] = weights[t];
      // Each pixel's taps summed down the rows in order, as the push way does.
      auto* dst = reinterpret_cast<uint32_t*>(out_->scanLine(bottomUp_ ? height - 1 - nextY_ : nextY_));
      for (size_t k = 0; k < rowFloats_; k += 4) {
        Lanes sum = {0, 0, 0, 0};
        for (int t = 0; t < n; ++t) sum += w[t] * Load(rows[t] + k);
        dst[k / 4] = Pixel(sum);
      }
    } else {
      Emit(nextY_, nextY_ < openedY_ ? Slot(nextY_) : hrow_.data());
    }
    ++nextY_;
  }
}

// In copy mode each row was written as it was pushed, so nothing waits.
void RowResampler::Finish() {
  if (!copy_) EmitReady(true);
}

void RowResampler::Emit(int y, const float* values) {
  // Only the line written to is mirrored; y itself counts in the order rows arrive, as the taps
  // do.
  const int row = bottomUp_ ? out_->height() - 1 - y : y;
  auto* dst = reinterpret_cast<uint32_t*>(out_->scanLine(row));
  const int width = out_->width();
  for (int x = 0; x < width; ++x, values += 4) dst[x] = Pixel(Load(values));
}

CanvasReducer::CanvasReducer(int sourceWidth, int sourceHeight, QImage* out)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      out_(out),
      h_(MakeTaps(sourceWidth, out->width())),
      v_(MakeTaps(sourceHeight, out->height())) {}

void CanvasReducer::Update(QRect changed, const Rows& rows) {
  // Clipped first, so that no row or column outside the canvas is asked for.
  changed &= QRect(0, 0, sourceWidth_, sourceHeight_);
  if (changed.isEmpty()) return;
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  // QRect's right() and bottom() are the last pixel inside, hence the 1 added for an exclusive
  // end.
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
    // Goes over all the taps, unchanged source rows included: an output pixel is summed afresh,
    // not adjusted by a difference.
    for (int i = v_.start[uy]; i < v_.start[uy] + v_.count[uy]; ++i) {
      const float wi = v_.weight[static_cast<size_t>(v_.offset[uy] + i - v_.start[uy])];
      // The pointer must stand for column 0 of the row, although only [first, end) is read,
      // because starts[x] is added to it.
      const uint32_t* row = rows(i, first, end);
      // Black adds nothing, as in RowResampler: the sums come out the same.
      if (row == nullptr) continue;
      // A source row shared by several output rows is counted once for each.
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
