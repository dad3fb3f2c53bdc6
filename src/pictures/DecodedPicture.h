// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <memory>

#include <QImage>
#include <QSize>

namespace kalivue {

// The later frames of an animated picture, made one at a time so that a long
// animation never holds all its frames at once.
class Animation {
 public:
  virtual ~Animation() = default;
  // How many times the whole animation plays; 0 plays it for ever.
  virtual int LoopCount() const = 0;
  // Moves to the next frame, wrapping to the first after the last (then
  // *wrapped is true), and returns it composited at the target size.
  // *delayMs is how long that frame stays on screen.
  virtual QImage NextFrame(int* delayMs, bool* wrapped) = 0;
};

struct DecodedPicture {
  QImage image;     // the first frame at the target size, opaque (black under transparency); null when nothing decoded
  int delayMs = 0;  // how long the first frame stays, for an animation
  std::shared_ptr<Animation> animation;  // null for a still picture
  QImage backdrop;                       // the blurred background around the picture, when the view asks for one
};

inline bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

}  // namespace kalivue
