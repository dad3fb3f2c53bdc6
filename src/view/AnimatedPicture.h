// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>

#include <QImage>
#include <QTimer>

#include "pictures/DecodedPicture.h"
#include "view/DecodeWorker.h"
#include "view/MovingContent.h"

namespace kalivue {

// An animated picture played as a browser plays it: each frame for its
// delay (10 ms or less counts as 100 ms: many GIFs rely on it), the whole
// as many times as it asks, resting on its last frame at the end.
//
// Threads: the Animation is used by the worker's thread alone, one frame at
// a time; the next frame is made there while the current one shows, and
// comes back as a value to the UI thread, where everything else runs.
class AnimatedPicture final : public MovingContent {
  Q_OBJECT

 public:
  // `picture` is the decoded picture, with its animation and first frame.
  explicit AnimatedPicture(const DecodedPicture& picture, QObject* parent = nullptr);

  QImage Frame() const override { return frame_; }
  void Play() override;
  void Pause() override;
  bool Ended() const override { return ended_; }

  // How long a frame that asks for `delayMs` stays on screen.
  static int ShownFor(int delayMs);

 private:
  struct Next {
    QImage image;
    int delayMs = 0;
    bool wrapped = false;
  };

  void MakeNext();
  void Arrived(Next next);
  void Due();
  void ShowNext();

  std::shared_ptr<Animation> animation_;
  QImage frame_;
  int delayMs_ = 0;  // frame_'s
  int loopsDone_ = 0;
  bool playing_ = false;
  bool ended_ = false;
  bool making_ = false;       // the worker makes the next frame
  bool due_ = false;          // and it is due already
  std::optional<Next> next_;  // made ahead
  QTimer timer_;
  DecodeWorker worker_;  // last: goes first, with its hand-backs
};

}  // namespace kalivue
