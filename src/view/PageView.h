// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QRect>
#include <QWidget>

class QPainter;

#include "base/ScreenShape.h"
#include "page/SlidePage.h"
#include "pictures/DecodedPicture.h"
#include "view/CaptionOverlay.h"
#include "view/DecodeCache.h"
#include "view/FrameLog.h"
#include "view/FramePool.h"
#include "view/MovingContent.h"
#include "view/PageReader.h"
#include "view/SlideView.h"
#include "view/TransitionPlayer.h"

namespace kalivue {

// The view that shows the slide page (the component WB): black over its whole
// area, the page's picture at the page's place and size, sharp at the
// screen's device pixel ratio, brought in by the reveal or cross-fade the
// page asks for, its moving content played, its caption drawn over the still
// picture. It reads the page (PageReader), decodes ahead (DecodeCache), plays
// the transition (TransitionPlayer) from the frames of its pool (FramePool),
// and plays what moves (MovingContent); it owns what is shown.
//
// Threads: everything here runs on the UI thread (Navigate, Stop, Prefetch,
// events, timers); the parts that work on threads of their own say so, and
// hand their results back to this thread as values.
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

  // The show's screen: pictures, frames and backdrops are made at its device
  // pixel ratio, backdrops of its size. Told by whoever knows the screen,
  // each time it changes.
  void SetScreen(const ScreenShape& screen) { reader_.SetScreen(screen); }

  // Makes the whole frames of the first transition on another thread, for a
  // view of `size` logical pixels: fresh memory costs tens of milliseconds of
  // first touches, better spent while the window comes up than when the
  // first picture shows.
  void PrepareFrames(QSize size) { frames_.Prepare(reader_.Covering(size)); }

  // Pictures from the next page on show on their blurred backdrop (true) or
  // on black.
  void SetBlurFill(bool on) { reader_.SetBlurFill(on); }
  // Off takes the caption on screen away at once; pages bring theirs.
  void ShowCaptions(bool on);
  // A frame asleep: the moving content on screen stops where it stands and
  // makes no frame, nor does that of a page shown meanwhile, until the view
  // moves again.
  void HoldStill(bool still);

  // Clips: how long one plays at most, loops included (0: to its end); the
  // extra mpv options of the clips opened from now on (key, value); the
  // show's pause, which holds the clip on screen with it (and none other
  // than clips: an animated picture plays on).
  void SetClipLength(int seconds);
  void SetClipOptions(const std::vector<std::pair<std::string, std::string>>& options);
  void PauseClip(bool paused);

  bool IsLoading() const { return pending_.has_value(); }
  // The picture on screen as decoded (device pixels; a clip's frame as it
  // came in); null for none.
  QImage ShownImage() const { return shown_.hasPicture ? shown_.image : QImage(); }
  bool InTransition() const { return player_.Running(); }

  // The transition player, for tests and benchmarks to fix its kind and
  // clock; the decode cache, for them to see what is decoded.
  TransitionPlayer& Transitions() { return player_; }
  const DecodeCache& Cache() const { return cache_; }

 signals:
  // A navigated page is now on screen (its transition, if any, has begun).
  void PageShown();
  // A transition has reached its end.
  void TransitionFinished();
  // The moving content of the page on screen has played out (see
  // MovingContent::ContentEnded: a still picture never sends it); sent
  // again right after PageShown when its page comes back.
  void ContentEnded();
  // The page's picture or clip gave nothing at all to draw (a picture
  // decoded in part draws what it has, and says nothing); `message` says
  // which and why, in French. Whether the show passes over it is the show's
  // to say.
  void Undrawable(const QString& message, bool clip);
  // A clip with sound began (true) or stopped (false) playing.
  void ClipSound(bool sounding);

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
    std::shared_ptr<MovingContent> moving;
  };
  struct Pending {
    SlidePage page;
    DecodeKey key;
  };

  double Ratio() const { return reader_.Screen().dpr; }
  QSize FrameSize() const { return reader_.Covering(size()); }
  void OnDecoded(const DecodeKey& key);
  void Present(const SlidePage& page, const std::optional<DecodeKey>& key, const DecodedPicture* picture);
  void Play(std::shared_ptr<MovingContent> moving);
  void Hold(const std::shared_ptr<MovingContent>& moving);
  // Plays the moving content on screen, or holds it, as the view stands.
  void Resume();
  void OnMovingFrame();
  void OnMovingEnded();
  void UpdateSound();
  QImage FrameOf(const Shown& shown);
  void DrawPicture(QPainter& painter, const Shown& shown) const;
  void PaintArea(QPainter& painter, const QRect& area, const QImage* transitionFrame) const;
  void PaintBlend(QPainter& painter, const QRect& area);
  void EndTransition();

  PageReader reader_;
  DecodeCache cache_;
  FramePool frames_;
  TransitionPlayer player_;
  bool still_ = false;       // HoldStill
  bool clipPaused_ = false;  // PauseClip
  int clipLength_ = 0;
  bool sounding_ = false;  // as ClipSound said last
  Shown shown_;
  std::optional<Pending> pending_;
  CaptionOverlay caption_;  // shown_'s, drawn once no transition runs
  FrameLog log_;
};

}  // namespace kalivue
