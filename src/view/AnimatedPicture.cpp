// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/AnimatedPicture.h"

#include <utility>

namespace kalivue {
namespace {

QImage Opaque32(QImage image) {
  if (!image.isNull() && image.format() != QImage::Format_RGB32) image.convertTo(QImage::Format_RGB32);
  return image;
}

}  // namespace

AnimatedPicture::AnimatedPicture(const DecodedPicture& picture, QObject* parent)
    : MovingContent(parent),
      animation_(picture.animation),
      frame_(Opaque32(picture.image)),
      delayMs_(picture.delayMs),
      worker_(this, DecodeWorker::Priority::Show) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &AnimatedPicture::Due);
  ended_ = animation_ == nullptr;
}

int AnimatedPicture::ShownFor(int delayMs) { return delayMs <= 10 ? 100 : delayMs; }

void AnimatedPicture::Play() {
  if (ended_ || playing_) return;
  playing_ = true;
  due_ = false;
  MakeNext();
  // The frame on screen stays its whole delay again.
  timer_.start(ShownFor(delayMs_));
}

void AnimatedPicture::Pause() {
  playing_ = false;
  due_ = false;
  timer_.stop();
}

void AnimatedPicture::MakeNext() {
  if (making_ || next_) return;
  making_ = true;
  // The job owns the animation with this picture; `this` is for the
  // hand-back, which the worker runs only while this picture is there.
  worker_.Post([this, animation = animation_]() -> DecodeWorker::HandBack {
    Next next;
    next.image = Opaque32(animation->NextFrame(&next.delayMs, &next.wrapped));
    return [this, next = std::move(next)]() mutable { Arrived(std::move(next)); };
  });
}

void AnimatedPicture::Arrived(Next next) {
  making_ = false;
  next_ = std::move(next);
  if (due_) ShowNext();
}

void AnimatedPicture::Due() {
  if (!playing_) return;
  if (next_) {
    ShowNext();
  } else {
    // Made late: shown as it comes.
    due_ = true;
    MakeNext();
  }
}

void AnimatedPicture::ShowNext() {
  due_ = false;
  Next next = std::move(*next_);
  next_.reset();
  if (next.wrapped) {
    ++loopsDone_;
    const int count = animation_->LoopCount();
    if (count > 0 && loopsDone_ >= count) {
      playing_ = false;
      ended_ = true;
      emit ContentEnded();
      return;
    }
  }
  if (!next.image.isNull()) {
    frame_ = std::move(next.image);
    emit FrameChanged();
  }
  delayMs_ = next.delayMs;
  MakeNext();
  timer_.start(ShownFor(delayMs_));
}

}  // namespace kalivue
