#pragma once

#include <atomic>
#include <memory>
#include <string>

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
};

// Decodes `path` (bytes as the file system has them) to exactly `target`
// device pixels. Never throws: a picture that cannot be decoded at all gives
// a null image; a damaged one gives what decoded. Safe on any thread.
// `cancel` is polled often; once it is set the result is thrown away.
DecodedPicture DecodePicture(const std::string& path, QSize target, const std::atomic<bool>* cancel = nullptr);

}  // namespace kalivue
