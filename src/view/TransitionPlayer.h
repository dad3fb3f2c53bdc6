// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRegion>
#include <QTimer>

#include "page/SlidePage.h"
#include "view/FramePool.h"
#include "view/Transitions.h"

class QPainter;

namespace kalivue {

// Plays the page-enter transition from one whole frame to the next: its
// clock, the frames it asks the view to repaint (only what the reveal gained
// since the last paint), the frame a paint draws, and a transition cut short
// by the next page, which starts from what the screen showed.
//
// Threads: UI thread only.
class TransitionPlayer : public QObject {
  Q_OBJECT

 public:
  // What the player needs of the view it plays in.
  struct Screen {
    std::function<QSize()> frameSize;  // the view's whole frame, in device pixels
    std::function<double()> ratio;     // device pixels per logical pixel
    std::function<void(const QRegion& logical)> repaint;
  };

  TransitionPlayer(FramePool& frames, Screen screen, int mostRepaintRects);

  bool Running() const { return t_.has_value(); }
  // The kind the page asks for (a reveal, the fade, or one at random).
  int KindFor(const SlidePage& page) const;

  // The length the page asks of its transition, in milliseconds.
  static int DurationFor(const SlidePage& page);

  // Starts transition `kind` from `from` to `to`, whole frames of the view,
  // to last `durationMs`.
  void Start(QImage from, QImage to, int kind, int durationMs = kTransitionDurationMs);
  // The length of the transition under way, or of the last one.
  int DurationMs() const { return lastDurationMs_; }
  // A transition under way ends now; returns what the screen shows at this
  // moment as a whole frame (null when its frames no longer fit the view).
  QImage Cut();
  // The transition under way is dropped: the view shows its still picture.
  void Drop();
  // The transition under way ends; `rest` becomes what its last frame left
  // of the old picture, when its frames still fit the view. False when none
  // was under way.
  bool Finish(QRegion& rest);

  // The new picture's whole frame, drawn into by an animation; Retouched
  // says it was.
  QImage* NewFrame() { return t_ ? &t_->to : nullptr; }
  void Retouched();

  // For a paint of `asked` (logical pixels): false when the still picture is
  // to be painted; else `frame` is the frame to copy from, or null when the
  // frames are to be blended (the fade, see Blend).
  bool PlanPaint(const QRegion& asked, const QImage*& frame);
  // The fade's `area` blended into `out` at `at`.
  void Blend(const QRect& area, QImage& out, QPoint at) const;
  // The fade's `area`, blended into the scratch frame.
  const QImage& Blended(const QRect& area);

  // Tests and benchmarks: a fixed kind (kFadeKind: the fade) in place of the
  // page's (-1 restores the page's), and a clock in place of the real one
  // (milliseconds since the transition began).
  void SetKind(int kind) { forcedKind_ = kind; }
  int LastKind() const { return lastKind_; }
  void SetClock(std::function<qint64()> elapsedMs) { clock_ = std::move(elapsedMs); }

 signals:
  // The transition's time is up: the view finishes it.
  void TimeUp();

 private:
  struct Transition {
    int kind = 0;
    int durationMs = kTransitionDurationMs;
    std::uint32_t seed = 0;
    QImage from, to;  // whole frames in device pixels
    QElapsedTimer started;
    double shown = 0.0;             // the progress on screen, or asked of the window system
    QRegion unpainted;              // asked for since the last paint
    bool unpaintedAreGains = true;  // and exactly what the frames revealed
    double composed = -1.0;         // the progress composed_ holds; below 0: none of this transition
  };

  double Progress() const;
  void Tick();
  void Advance();
  const QImage& Composed();
  void RecycleAll();

  FramePool& frames_;
  Screen screen_;
  int mostRepaintRects_;  // per frame, on this platform
  std::optional<Transition> t_;
  QImage composed_;  // the whole transition frame, made only when a paint needs it
  RevealMask mask_;  // scratch for the reveal's rectangles
  QTimer timer_;
  int forcedKind_ = -1;
  int lastKind_ = -1;
  int lastDurationMs_ = kTransitionDurationMs;
  std::function<qint64()> clock_;
};

}  // namespace kalivue
