// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QImage>

#include "view/ClipPlayback.h"
#include "view/MovingContent.h"

namespace kalivue {

// A clip as the view plays it: its first frame until it plays, each frame
// as it comes, its last frame at its end. With a poster (a Live Photo's or
// Motion Photo's still), the poster shows before it plays and after its
// end. A looping clip never ends, unless its length is capped.
//
// Threads: the UI thread, as every MovingContent; the clip's frames come
// from its own thread (ClipPlayback) through a queued call.
class ClipContent final : public MovingContent {
  Q_OBJECT

 public:
  // `first` is the clip's first frame; `poster` is null without one.
  ClipContent(std::shared_ptr<ClipPlayback> playback, QImage first, QImage poster, bool sound,
              QObject* parent = nullptr);
  ~ClipContent() override;

  QImage Frame() const override { return frame_; }
  // From the start once it has ended.
  void Play() override;
  void Pause() override;
  bool Ended() const override { return ended_; }

  // Back to the start, paused, as before its first play.
  void Rewind();
  bool Playing() const { return playing_; }
  // It plays sound when playing (a clip with audio, not muted).
  bool Sounding() const { return sound_ && !muted_; }

  void SetMuted(bool muted);
  void SetLoop(bool loop) { playback_->SetLoop(loop); }
  // Stops it after `seconds` of play; 0 plays it to its end.
  void SetLength(int seconds) { playback_->SetLength(seconds); }

 private:
  void Arrived();
  QImage Resting() const { return poster_.isNull() ? first_ : poster_; }

  std::shared_ptr<ClipPlayback> playback_;
  QImage first_, poster_, frame_;
  bool sound_ = false;
  bool muted_ = false;
  bool playing_ = false;
  bool ended_ = false;
  bool endedHeld_ = false;  // ended as it was paused, not said yet
};

}  // namespace kalivue
