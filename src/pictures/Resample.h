// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QImage>
#include <QRect>

namespace kalivue {

// Which source samples make one output sample, and how much each counts.
// Reduction uses a tent filter two output pixels wide (an area average
// weighted towards the centre, so a 24 MP photo shows no moire at screen
// size); enlargement interpolates linearly.
struct Taps {
  std::vector<int> start;   // first source index of each output index
  std::vector<int> count;   // how many source indexes follow it
  std::vector<int> offset;  // where its weights begin in `weight`
  std::vector<float> weight;
  int maxCount = 0;
};
Taps MakeTaps(int source, int target);

// Streams a picture's rows, top to bottom (or bottom to top), into an opaque
// RGB32 image of a fixed size, so that a decoder never holds the full-size
// picture: it keeps one source row and a few output rows. Rows that never
// arrive (a file cut short) stay black. One thread at a time.
class RowResampler {
 public:
  // `out` must be RGB32, already black, and outlive the resampler.
  RowResampler(int sourceWidth, int sourceHeight, QImage* out, bool bottomUp = false);

  // One source row of `sourceWidth` pixels 0x??RRGGBB (the top byte is
  // ignored); nullptr stands for a black row.
  void PushRow(const uint32_t* row);
  // The same from three bytes a pixel, red first.
  void PushRgbRow(const uint8_t* row);
  // Writes the output rows that the pushed rows reach; the rest stays black.
  void Finish();
  int RowsPushed() const { return pushed_; }

 private:
  template <typename Pixel>
  void Push(const Pixel* row);
  // Takes the next row from `wide_` (four floats a pixel: blue, green, red,
  // unused), or a black one.
  void PushWide(bool black);
  void Horizontal(bool black, float* out) const;
  void EmitReady(bool finishing);
  void Emit(int y, const float* values);
  float* Slot(int i) { return &slots_[static_cast<size_t>(i % slotCount_) * rowFloats_]; }

  int sourceWidth_;
  int sourceHeight_;
  QImage* out_;
  bool bottomUp_;
  Taps h_;
  Taps v_;
  bool pull_;  // few taps per output row: keep source rows, else accumulate output rows
  bool copy_;  // same size: rows go straight to the output
  int slotCount_ = 0;
  size_t rowFloats_ = 0;  // four a pixel, so that a pixel's channels are summed together
  std::vector<float> wide_;
  std::vector<float> slots_;
  std::vector<float> hrow_;
  std::vector<float> hWeights_;  // h_'s weights, each four times over
  int pushed_ = 0;
  int nextY_ = 0;    // first output row not yet written
  int openedY_ = 0;  // output rows below this one have an accumulator (push mode)
};

// Keeps the reduction of a canvas that changes by rectangles (an
// animation's frames) at a fixed size: only the output pixels whose taps
// reach a changed rectangle are made again, from the canvas, so a frame
// costs what it covers and the output's size, not the canvas. Each pixel
// comes out as RowResampler makes it from the whole canvas.
class CanvasReducer {
 public:
  // Source row y, from which the pixels [x0, x1) are read, as 0x??RRGGBB
  // (the top byte is ignored); nullptr for a row all black.
  using Rows = std::function<const uint32_t*(int y, int x0, int x1)>;

  // `out` must be RGB32, already black (a canvas all zero reduces to
  // black), and outlive the reducer.
  CanvasReducer(int sourceWidth, int sourceHeight, QImage* out);

  // Makes again the output pixels that source pixels in `changed` reach.
  void Update(QRect changed, const Rows& rows);
  // How many source pixels the updates have read, for the tests.
  std::int64_t PixelsRead() const { return read_; }

 private:
  int sourceWidth_;
  int sourceHeight_;
  QImage* out_;
  Taps h_;
  Taps v_;
  std::vector<float> sum_;
  std::int64_t read_ = 0;
};

}  // namespace kalivue
