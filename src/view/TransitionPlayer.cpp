// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/TransitionPlayer.h"

#include <algorithm>
#include <utility>

#include <QRandomGenerator>

#include "base/Delays.h"
#include "view/RepaintRegion.h"

namespace kalivue {
namespace {

constexpr int kFrameIntervalMs = 16;

}  // namespace

TransitionPlayer::TransitionPlayer(FramePool& frames, Screen screen, int mostRepaintRects)
    : frames_(frames), screen_(std::move(screen)), mostRepaintRects_(mostRepaintRects) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kFrameIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &TransitionPlayer::Tick);
}

int TransitionPlayer::KindFor(const SlidePage& page) const {
  if (forcedKind_ >= 0 && forcedKind_ <= kFadeKind) return forcedKind_;
  if (page.blend) return kFadeKind;
  if (page.reveal >= 0 && page.reveal < kTransitionKindCount) return page.reveal;
  return static_cast<int>(QRandomGenerator::global()->bounded(kTransitionKindCount));
}

int TransitionPlayer::DurationFor(const SlidePage& page) {
  // The page is ours, but a hand-made one must not hold the screen for hours.
  return std::clamp(page.transitionSeconds, kShortestTransition, kLongestTransition) * 1000;
}

void TransitionPlayer::Start(QImage from, QImage to, int kind, int durationMs) {
  Transition t;
  t.kind = kind;
  t.durationMs = std::max(1, durationMs);
  lastDurationMs_ = t.durationMs;
  t.seed = QRandomGenerator::global()->generate();
  t.from = std::move(from);
  t.to = std::move(to);
  lastKind_ = kind;
  t.started.start();
  t_ = std::move(t);
  timer_.start();
}

QImage TransitionPlayer::Cut() {
  if (!t_) return QImage();
  if (composed_.isNull()) composed_ = frames_.Take(screen_.frameSize());
  RenderTransition(t_->from, t_->to, t_->kind, Progress(), t_->seed, composed_, mask_);
  QImage now = std::exchange(composed_, QImage());
  frames_.Recycle(std::move(t_->from), screen_.frameSize());
  frames_.Recycle(std::move(t_->to), screen_.frameSize());
  t_.reset();
  if (now.size() != screen_.frameSize()) return QImage();
  return now;
}

void TransitionPlayer::RecycleAll() {
  const QSize size = screen_.frameSize();
  if (t_) {
    frames_.Recycle(std::move(t_->from), size);
    frames_.Recycle(std::move(t_->to), size);
  }
  t_.reset();
  frames_.Recycle(std::exchange(composed_, QImage()), size);
}

void TransitionPlayer::Drop() {
  RecycleAll();
  timer_.stop();
}

bool TransitionPlayer::Finish(QRegion& rest) {
  timer_.stop();
  if (!t_) return false;
  if (t_->to.size() == screen_.frameSize()) {
    RevealGain(t_->to.size(), t_->kind, t_->shown, 1.0, t_->seed, mask_);
    rest = RepaintRegion(mask_, screen_.ratio(), mostRepaintRects_);
  }
  RecycleAll();
  mask_ = RevealMask();
  return true;
}

void TransitionPlayer::Retouched() {
  if (!t_) return;
  // What the transition has revealed shows the new frame too: the whole
  // frame is composed again at the next paint, which is not only gains.
  t_->composed = -1.0;
  t_->unpaintedAreGains = false;
}

double TransitionPlayer::Progress() const {
  if (!t_) return 1.0;
  const qint64 elapsed = clock_ ? clock_() : t_->started.elapsed();
  return static_cast<double>(elapsed) / t_->durationMs;
}

void TransitionPlayer::Tick() {
  // Progress comes from the clock, so a late tick is not made up by extra
  // frames and the transition ends on time.
  if (Progress() >= 1.0) {
    timer_.stop();
    emit TimeUp();
    return;
  }
  Advance();
}

void TransitionPlayer::Advance() {
  if (!t_ || t_->to.size() != screen_.frameSize()) return;
  Transition& t = *t_;
  const double progress = std::min(Progress(), 1.0);
  const auto repaintWhole = [this, &t] {
    screen_.repaint(RepaintRegion({QRect(QPoint(0, 0), t.to.size())}, screen_.ratio(), mostRepaintRects_));
  };
  if (progress < t.shown) {
    // Only a test's clock goes back.
    t.shown = progress;
    t.composed = -1.0;
    t.unpaintedAreGains = false;
    repaintWhole();
    return;
  }
  if (!(progress > t.shown)) return;
  if (t.kind == kFadeKind) {
    // Every pixel changes: the whole frame, blended as it is painted.
    t.shown = progress;
    repaintWhole();
    return;
  }
  RevealGain(t.to.size(), t.kind, t.shown, progress, t.seed, mask_);
  t.shown = progress;
  // Only what the reveal gained goes to the window system: the band of a
  // wipe, not the screen.
  bool exact = false;
  const QRegion gained = RepaintRegion(mask_, screen_.ratio(), mostRepaintRects_, &exact);
  t.unpainted += gained;
  t.unpaintedAreGains = t.unpaintedAreGains && exact;
  screen_.repaint(gained);
}

const QImage& TransitionPlayer::Composed() {
  Transition& t = *t_;
  if (t.kind == kFadeKind || t.composed < 0.0 || t.composed > t.shown || composed_.size() != t.to.size()) {
    if (composed_.isNull()) composed_ = frames_.Take(screen_.frameSize());
    RenderTransition(t.from, t.to, t.kind, t.shown, t.seed, composed_, mask_);
  } else if (t.composed < t.shown) {
    AdvanceTransition(t.to, t.kind, t.composed, t.shown, t.seed, composed_, mask_);
  }
  t.composed = t.shown;
  return composed_;
}

bool TransitionPlayer::PlanPaint(const QRegion& asked, const QImage*& frame) {
  frame = nullptr;
  if (!t_ || Progress() >= 1.0 || t_->to.size() != screen_.frameSize()) return false;
  // A paint of only what the frames revealed since the last paint takes it
  // straight from the new picture; any other (an expose, a grab, a widget
  // closing above) needs the whole frame, made up then. Only the frame clock
  // moves the transition on: a paint that did would ask for the next one at
  // once, and frames would follow without pause.
  Transition& t = *t_;
  const bool onlyGains = t.unpaintedAreGains && (asked - t.unpainted).isEmpty();
  if (t.kind != kFadeKind) frame = onlyGains ? &t.to : &Composed();
  t.unpainted = QRegion();
  t.unpaintedAreGains = true;
  return true;
}

void TransitionPlayer::Blend(const QRect& area, QImage& out, QPoint at) const {
  BlendFrames(t_->from, t_->to, t_->shown, area, out, at);
}

const QImage& TransitionPlayer::Blended(const QRect& area) {
  Transition& t = *t_;
  if (composed_.size() != t.to.size()) composed_ = frames_.Take(screen_.frameSize());
  BlendFrames(t.from, t.to, t.shown, area, composed_);
  t.composed = -1.0;
  return composed_;
}

}  // namespace kalivue
