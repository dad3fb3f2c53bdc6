// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWidget>

class QPainter;

#include "page/SlidePage.h"
#include "pictures/DecodedPicture.h"
#include "view/CaptionOverlay.h"
#include "view/DecodeCache.h"
#include "view/SlideView.h"
#include "view/Transitions.h"

namespace kalivue {

// The view that shows the slide page (the component WB): black over its whole
// area, the page's picture at the page's place and size, sharp at the
// screen's device pixel ratio, brought in by the reveal or cross-fade the
// page asks for, animated pictures played, its caption drawn over the still
// picture.
//
// Threads: everything here runs on the UI thread (Navigate, Stop, Prefetch,
// events, timers), with two exceptions that touch no member: pictures are
// decoded by the DecodeCache's workers and come back as values through queued
// calls, and PrepareFrames fills the first reveal's frames on a thread of its
// own, whose result the UI thread takes (waiting for it if need be) at the
// first frame it needs.
//
// It takes no focus and opens no context menu (right button, Menu key), and
// leaves every key to the show screen.
class PageView : public QWidget, public SlideView {
  Q_OBJECT

 public:
  explicit PageView(QWidget* parent = nullptr);
  ~PageView() override;

  // Reads and parses the page, then returns; the picture shows once decoded,
  // replacing whatever page was still loading. Throws std::runtime_error with
  // the system's text when the page cannot be read.
  void Navigate(const std::string& pagePath) override;
  void Stop() override;
  // `width` x `height` are the picture's size on the page, in logical pixels.
  void Prefetch(const std::string& picturePath, int width, int height) override;

  // Makes the whole frames of the first transition on another thread, for a
  // view of `size` logical pixels: fresh memory costs tens of milliseconds of
  // first touches, better spent while the window comes up than when the
  // first picture shows.
  void PrepareFrames(QSize size);

  // Pictures from the next page on show on their blurred backdrop (true) or
  // on black.
  void SetBlurFill(bool on) { blurFill_ = on; }
  // Off takes the caption on screen away at once; pages bring theirs.
  void ShowCaptions(bool on);

  bool IsLoading() const { return pending_.has_value(); }
  bool InTransition() const { return transition_.has_value(); }

  // Test and benchmark hooks: a fixed kind (kFadeKind: the fade) in place of
  // the page's (-1 restores the page's), and a clock in place of the real one (milliseconds
  // since the transition began).
  void SetTransitionKind(int kind) { forcedKind_ = kind; }
  int LastTransitionKind() const { return lastKind_; }
  void SetTransitionClock(std::function<qint64()> elapsedMs) { clock_ = std::move(elapsedMs); }
  const DecodeCache& Cache() const { return cache_; }

 signals:
  // A navigated page is now on screen (its transition, if any, has begun).
  void PageShown();
  // A transition has reached its end.
  void TransitionFinished();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Shown {
    bool hasPicture = false;
    QRect place;      // logical pixels, as the page says
    QImage image;     // device pixels
    QImage backdrop;  // the whole frame around the picture; null: black
    QString caption;
    std::optional<DecodeKey> key;
  };
  struct Transition {
    int kind = 0;
    std::uint32_t seed = 0;
    QImage from, to;  // whole frames in device pixels
    QElapsedTimer started;
    double shown = 0.0;             // the progress on screen, or asked of the window system
    QRegion unpainted;              // asked for since the last paint
    bool unpaintedAreGains = true;  // and exactly what the frames revealed
    double composed = -1.0;         // the progress composed_ holds; below 0: none of this transition
  };
  struct Pending {
    SlidePage page;
    DecodeKey key;
  };

  QSize DeviceSize(int width, int height) const;
  QSize BackdropSize(int width, int height) const;
  void OnDecoded(const DecodeKey& key);
  void Present(const SlidePage& page, const std::optional<DecodeKey>& key, const DecodedPicture* picture);
  QSize FrameSize() const { return FrameSizeFor(size()); }
  QSize FrameSizeFor(QSize logical) const;
  QImage FrameOf(const Shown& shown);
  QImage TakeFrame();
  void RecycleFrame(QImage&& frame);
  void DrawPicture(QPainter& painter, const Shown& shown) const;
  int KindFor(const SlidePage& page) const;
  void PaintArea(QPainter& painter, const QRect& area, const QImage* transitionFrame) const;
  void PaintBlend(QPainter& painter, const QRect& area);
  const QImage& ComposedFrame();
  double Progress() const;
  void AdvanceFrame();
  void EndTransition();
  void FrameTick();
  void StartAnimation(const DecodedPicture& picture, int loopsDone);
  void StopAnimation();
  void AnimationTick();
  void LogFrame();

  DecodeCache cache_;
  Shown shown_;
  std::optional<Pending> pending_;
  std::optional<Transition> transition_;
  QImage composed_;  // the whole transition frame, made only when a paint needs it
  static constexpr size_t kSpareFrames = 3;
  std::vector<QImage> spareFrames_;                  // whole frames kept for the next transition
  std::future<std::vector<QImage>> preparedFrames_;  // from PrepareFrames, until the first transition
  RevealMask mask_;                                  // scratch for the reveal's rectangles
  CaptionOverlay caption_;                           // shown_'s, drawn once no transition runs
  int mostRepaintRects_;                             // per frame, on this platform
  QTimer frameTimer_;
  bool blurFill_ = false;
  int forcedKind_ = -1;
  int lastKind_ = -1;
  std::function<qint64()> clock_;

  std::shared_ptr<Animation> animation_;
  QTimer animationTimer_;
  int loopsDone_ = 0;
  int nextDelayMs_ = 0;

  int frameLog_ = -1;  // file descriptor of KALIVUE_FRAME_LOG, when set
};

}  // namespace kalivue
