// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QObject>

namespace kalivue {

// What moves on a slide once its first frame is shown: an animated picture
// (GIF, APNG, WebP) today, a clip next. The view shows Frame(), plays the
// content while its page is on screen and pauses it when the page goes; a
// content paused and played again goes on where it stopped.
//
// Threads: every member function and signal is on the UI thread; frames are
// made on a thread of the content's own, ahead of their time, and handed
// back as values.
class MovingContent : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // The frame to show now: opaque, 32 bits, the decoded size.
  virtual QImage Frame() const = 0;
  // Plays on from Frame(); nothing once the content has ended.
  virtual void Play() = 0;
  // Stops at Frame(), where Play goes on.
  virtual void Pause() = 0;
  virtual bool Ended() const = 0;

 signals:
  // Frame() is another one.
  void FrameChanged();
  // The content has played out, once: an animation with a finite loop count
  // rests on its last frame. An endless animation never ends, and a still
  // picture has no moving content: neither ever sends it.
  void ContentEnded();
};

}  // namespace kalivue
