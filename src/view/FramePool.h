// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <future>
#include <vector>

#include <QImage>
#include <QSize>

namespace kalivue {

// Whole frames (opaque, 32 bits, the view's size in device pixels) kept for
// the next transition: fresh 8 MB frames cost tens of milliseconds of first
// touches at every transition start, and fragment the heap over a long show.
//
// Threads: every member function runs on the UI thread. Prepare has the
// first frames made on a thread of their own, which touches nothing of the
// pool; the first Take takes them, waiting for them if need be.
class FramePool {
 public:
  static constexpr size_t kSpareFrames = 3;

  // Makes the frames of the first transition, `size` device pixels, on
  // another thread, once.
  void Prepare(QSize size);
  // A frame of `size`, reused when one is spare; its pixels are whatever
  // they were.
  QImage Take(QSize size);
  // Keeps `frame` for a later Take, if it is a whole frame of `size`.
  void Recycle(QImage&& frame, QSize size);

 private:
  std::vector<QImage> spare_;
  std::future<std::vector<QImage>> prepared_;  // from Prepare, until the first Take
};

}  // namespace kalivue
