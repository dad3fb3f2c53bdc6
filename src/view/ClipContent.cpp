// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ClipContent.h"

#include <utility>

#include <QMetaObject>

namespace kalivue {

ClipContent::ClipContent(std::shared_ptr<ClipPlayback> playback, QImage first, QImage poster, bool sound,
                         QObject* parent)
    : MovingContent(parent),
      playback_(std::move(playback)),
      first_(std::move(first)),
      poster_(std::move(poster)),
      frame_(Resting()),
      sound_(sound) {
  // Posted under the playback's lock, which the destructor takes: no call
  // comes after it, and Qt drops those still queued.
  playback_->SetSink([this] { QMetaObject::invokeMethod(this, &ClipContent::Arrived, Qt::QueuedConnection); });
}

ClipContent::~ClipContent() { playback_->SetSink({}); }

void ClipContent::Play() {
  if (playing_) return;
  if (std::exchange(endedHeld_, false)) {
    // It reached its end as it was being paused: it has played out.
    emit ContentEnded();
    return;
  }
  if (ended_) Rewind();
  playing_ = true;
  playback_->Play();
}

void ClipContent::Pause() {
  if (!playing_) return;
  playing_ = false;
  playback_->Pause();
}

void ClipContent::Rewind() {
  playing_ = false;
  ended_ = false;
  endedHeld_ = false;
  playback_->Rewind();
  if (frame_.cacheKey() != Resting().cacheKey()) {
    frame_ = Resting();
    emit FrameChanged();
  }
}

void ClipContent::SetMuted(bool muted) {
  muted_ = muted;
  playback_->SetMuted(muted);
}

void ClipContent::Arrived() {
  QImage frame = playback_->TakeFrame();
  // Frames rendered before a pause took hold, or after the end, are not
  // shown: the view holds what it showed.
  if (playing_ && !frame.isNull()) {
    frame_ = std::move(frame);
    emit FrameChanged();
  }
  if (!playing_ && !ended_ && playback_->Ended()) {
    ended_ = true;
    endedHeld_ = true;
    if (!poster_.isNull()) {
      frame_ = poster_;
      emit FrameChanged();
    }
  }
  if (playing_ && playback_->Ended()) {
    playing_ = false;
    ended_ = true;
    if (!poster_.isNull()) {
      frame_ = poster_;
      emit FrameChanged();
    }
    emit ContentEnded();
  }
}

}  // namespace kalivue
