// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/FramePool.h"

#include <utility>

namespace kalivue {

// Keeps at most kSpareFrames images circulating between Take and Recycle; the batch Prepare makes
// enters through Recycle too, so one check of format and size stands before whatever is kept.
void FramePool::Prepare(QSize size) {
  if (size.isEmpty() || prepared_.valid()) return;
  prepared_ = std::async(std::launch::async, [size] {
    std::vector<QImage> frames;
    for (size_t i = 0; i < kSpareFrames; ++i) {
      frames.emplace_back(size, QImage::Format_RGB32);
      frames.back().fill(Qt::black);
    }
    return frames;
  });
}

QImage FramePool::Take(QSize size) {
  if (prepared_.valid()) {
    for (QImage& frame : prepared_.get()) Recycle(std::move(frame), size);
  }
  // A spare whose pixels are still shared with another QImage is passed over: painting into it
  // would make Qt copy them first.
  for (auto it = spare_.begin(); it != spare_.end(); ++it)
    if (it->size() == size && it->isDetached()) {
      QImage frame = std::move(*it);
      spare_.erase(it);
      return frame;
    }
  return QImage(size, QImage::Format_RGB32);
}

void FramePool::Recycle(QImage&& frame, QSize size) {
  if (frame.isNull() || frame.format() != QImage::Format_RGB32 || frame.size() != size) return;
  if (spare_.size() < kSpareFrames) spare_.push_back(std::move(frame));
}

}  // namespace kalivue
