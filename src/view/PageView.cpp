// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/PageView.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegion>
#include <QResizeEvent>

#include "base/RegularFile.h"
#include "view/RepaintRegion.h"

namespace kalivue {
namespace {

// A slide page is about 1.3 KB plus a path; anything far larger is not one of
// ours, and reading it whole would stall the UI thread.
constexpr size_t kMaxPageBytes = 1 << 20;
// Beyond this many device pixels a placement is not one the writer makes;
// decoding at it could take gigabytes, so the picture is decoded smaller and
// stretched.
constexpr double kMaxDecodePixels = 8192.0 * 8192.0;
constexpr int kMaxDecodeSide = 16384;
constexpr int kFrameIntervalMs = 16;

// The system's text for `error`, without trailing punctuation.
std::string SystemText(int error) {
  std::string text = std::generic_category().message(error);
  while (!text.empty() && (std::ispunct(static_cast<unsigned char>(text.back())) ||
                           std::isspace(static_cast<unsigned char>(text.back())))) {
    text.pop_back();
  }
  return text;
}

std::string ReadPage(const std::string& path) {
  const RegularFile file = RegularFile::Open(path, O_RDONLY | O_NOFOLLOW);
  if (!file.IsOpen()) throw std::runtime_error(SystemText(file.Error()));
  std::string bytes;
  char buffer[8192];
  while (bytes.size() < kMaxPageBytes) {
    const ssize_t got = file.Read(buffer, sizeof buffer);
    if (got < 0) throw std::runtime_error(SystemText(errno));
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

// Browsers show GIF frames that ask for 10 ms or less for 100 ms; many GIFs
// rely on it.
int FrameDelay(int delayMs) { return delayMs <= 10 ? 100 : delayMs; }

QImage Opaque32(QImage image) {
  if (!image.isNull() && image.format() != QImage::Format_RGB32) image.convertTo(QImage::Format_RGB32);
  return image;
}

}  // namespace

PageView::PageView(QWidget* parent)
    : QWidget(parent), mostRepaintRects_(MostRepaintRects(QGuiApplication::platformName())) {
  setFocusPolicy(Qt::NoFocus);
  setContextMenuPolicy(Qt::PreventContextMenu);
  // Every pixel is painted here; nothing to clear beforehand.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);

  frameTimer_.setTimerType(Qt::PreciseTimer);
  frameTimer_.setInterval(kFrameIntervalMs);
  connect(&frameTimer_, &QTimer::timeout, this, &PageView::FrameTick);
  animationTimer_.setTimerType(Qt::PreciseTimer);
  animationTimer_.setSingleShot(true);
  connect(&animationTimer_, &QTimer::timeout, this, &PageView::AnimationTick);
  connect(&cache_, &DecodeCache::Decoded, this, &PageView::OnDecoded);

  if (const char* log = std::getenv("KALIVUE_FRAME_LOG"); log != nullptr && *log != '\0') {
    frameLog_ = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }
}

PageView::~PageView() {
  if (frameLog_ >= 0) ::close(frameLog_);
}

QSize PageView::DeviceSize(int width, int height) const {
  const double dpr = devicePixelRatioF();
  double w = std::max(1.0, std::round(width * dpr));
  double h = std::max(1.0, std::round(height * dpr));
  if (w * h > kMaxDecodePixels || w > kMaxDecodeSide || h > kMaxDecodeSide) {
    const double shrink = std::min({std::sqrt(kMaxDecodePixels / (w * h)), kMaxDecodeSide / w, kMaxDecodeSide / h});
    w = std::max(1.0, std::floor(w * shrink));
    h = std::max(1.0, std::floor(h * shrink));
  }
  return QSize(static_cast<int>(w), static_cast<int>(h));
}

void PageView::ShowCaptions(bool on) {
  if (on) return;
  update(caption_.Area());
  shown_.caption.clear();
  caption_.Set(QString(), size());
}

QSize PageView::BackdropSize(int width, int height) const {
  // The window's size, as the view may not cover it yet when the first
  // picture is decoded ahead; none where the picture leaves nothing around it.
  const QWidget* screen = window();
  if (!blurFill_ || (width >= screen->width() && height >= screen->height())) return QSize();
  const double dpr = devicePixelRatioF();
  return QSize(static_cast<int>(std::ceil(screen->width() * dpr)), static_cast<int>(std::ceil(screen->height() * dpr)));
}

QSize PageView::FrameSizeFor(QSize logical) const {
  const double dpr = devicePixelRatioF();
  return QSize(static_cast<int>(std::ceil(logical.width() * dpr)), static_cast<int>(std::ceil(logical.height() * dpr)));
}

void PageView::Navigate(const std::string& pagePath) {
  const SlidePage page = ParseSlidePage(ReadPage(pagePath));
  const Placement& place = page.placement;
  if (!page.hasPicture || place.width <= 0 || place.height <= 0) {
    pending_.reset();
    cache_.SetCurrent(std::nullopt);
    Present(page, std::nullopt, nullptr);
    return;
  }
  DecodeKey key{page.source, DeviceSize(place.width, place.height), BackdropSize(place.width, place.height)};
  cache_.SetCurrent(key);
  if (const DecodedPicture* ready = cache_.Ready(key)) {
    pending_.reset();
    Present(page, key, ready);
    return;
  }
  pending_ = Pending{page, std::move(key)};
}

void PageView::Stop() {
  pending_.reset();
  cache_.CancelLoading();
}

void PageView::Prefetch(const std::string& picturePath, int width, int height) {
  if (picturePath.empty() || width <= 0 || height <= 0) return;
  cache_.SetNext(DecodeKey{picturePath, DeviceSize(width, height), BackdropSize(width, height)});
}

void PageView::OnDecoded(const DecodeKey& key) {
  if (!pending_ || !(pending_->key == key)) return;
  const Pending pending = std::move(*pending_);
  pending_.reset();
  Present(pending.page, pending.key, cache_.Ready(key));
}

void PageView::Present(const SlidePage& page, const std::optional<DecodeKey>& key, const DecodedPicture* picture) {
  if (animation_ && shown_.key) cache_.RememberFrame(*shown_.key, shown_.image, nextDelayMs_, loopsDone_);
  StopAnimation();

  Shown next;
  next.hasPicture = page.hasPicture && picture != nullptr && !picture->image.isNull();
  next.place = QRect(page.placement.left, page.placement.top, page.placement.width, page.placement.height);
  next.image = next.hasPicture ? Opaque32(picture->image) : QImage();
  if (next.hasPicture) next.caption = QString::fromStdString(page.caption);
  next.key = key;
  if (next.hasPicture && picture->backdrop.size() == FrameSize()) next.backdrop = picture->backdrop;

  const bool animate = page.hasPicture && page.transition && isVisible() && !FrameSize().isEmpty();
  bool repaint = true;
  if (animate) {
    Transition t;
    const bool midTransition = transition_.has_value();
    if (midTransition) {
      // Mid-transition: carry on from what is on screen now.
      if (composed_.isNull()) composed_ = TakeFrame();
      RenderTransition(transition_->from, transition_->to, transition_->kind, Progress(), transition_->seed, composed_,
                       mask_);
      t.from = std::exchange(composed_, QImage());
      if (t.from.size() != FrameSize()) t.from = FrameOf(shown_);
      RecycleFrame(std::move(transition_->from));
      RecycleFrame(std::move(transition_->to));
    } else {
      t.from = FrameOf(shown_);
    }
    shown_ = std::move(next);
    t.to = FrameOf(shown_);
    // The old caption goes with the old picture; the new one comes once the
    // transition has ended.
    update(caption_.Area());
    caption_.Set(shown_.caption, size());
    t.kind = KindFor(page);
    t.seed = QRandomGenerator::global()->generate();
    lastKind_ = t.kind;
    t.started.start();
    transition_ = std::move(t);
    frameTimer_.start();
    // The first frame is what the screen shows already, unless a transition
    // was cut short after its last frame was drawn.
    repaint = midTransition;
  } else {
    if (transition_) {
      RecycleFrame(std::move(transition_->from));
      RecycleFrame(std::move(transition_->to));
    }
    transition_.reset();
    RecycleFrame(std::exchange(composed_, QImage()));
    frameTimer_.stop();
    shown_ = std::move(next);
    caption_.Set(shown_.caption, size());
  }
  if (picture != nullptr && picture->animation && shown_.hasPicture) {
    StartAnimation(*picture, key ? cache_.LoopsDone(*key) : 0);
  }
  if (repaint) update();
  emit PageShown();
}

int PageView::KindFor(const SlidePage& page) const {
  if (forcedKind_ >= 0 && forcedKind_ <= kFadeKind) return forcedKind_;
  if (page.blend) return kFadeKind;
  if (page.reveal >= 0 && page.reveal < kTransitionKindCount) return page.reveal;
  return static_cast<int>(QRandomGenerator::global()->bounded(kTransitionKindCount));
}

void PageView::DrawPicture(QPainter& painter, const Shown& shown) const {
  if (!shown.hasPicture) return;
  const double dpr = devicePixelRatioF();
  const QRectF target(shown.place.left() * dpr, shown.place.top() * dpr, shown.place.width() * dpr,
                      shown.place.height() * dpr);
  if (shown.image.size() == DeviceSize(shown.place.width(), shown.place.height()) &&
      shown.image.size() == target.size().toSize()) {
    // Decoded at exactly the size it is shown at: a plain copy, no filtering.
    painter.drawImage(QPoint(static_cast<int>(std::lround(target.left())), static_cast<int>(std::lround(target.top()))),
                      shown.image);
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, shown.image);
  }
}

void PageView::PrepareFrames(QSize size) {
  const QSize deviceSize = FrameSizeFor(size);
  if (deviceSize.isEmpty() || preparedFrames_.valid()) return;
  preparedFrames_ = std::async(std::launch::async, [deviceSize] {
    std::vector<QImage> frames;
    for (size_t i = 0; i < kSpareFrames; ++i) {
      frames.emplace_back(deviceSize, QImage::Format_RGB32);
      frames.back().fill(Qt::black);
    }
    return frames;
  });
}

QImage PageView::TakeFrame() {
  const QSize size = FrameSize();
  if (preparedFrames_.valid()) {
    for (QImage& frame : preparedFrames_.get()) RecycleFrame(std::move(frame));
  }
  for (auto it = spareFrames_.begin(); it != spareFrames_.end(); ++it)
    if (it->size() == size && it->isDetached()) {
      QImage frame = std::move(*it);
      spareFrames_.erase(it);
      return frame;
    }
  return QImage(size, QImage::Format_RGB32);
}

void PageView::RecycleFrame(QImage&& frame) {
  // Fresh 8 MB frames cost tens of milliseconds of first touches at every
  // transition start, and fragment the heap over a long show: reuse them.
  if (frame.isNull() || frame.format() != QImage::Format_RGB32 || frame.size() != FrameSize()) return;
  if (spareFrames_.size() < kSpareFrames) spareFrames_.push_back(std::move(frame));
}

QImage PageView::FrameOf(const Shown& shown) {
  QImage frame = TakeFrame();
  if (shown.backdrop.size() != frame.size()) frame.fill(Qt::black);
  QPainter painter(&frame);
  if (!frame.isNull() && shown.backdrop.size() == frame.size()) painter.drawImage(QPoint(0, 0), shown.backdrop);
  DrawPicture(painter, shown);
  return frame;
}

double PageView::Progress() const {
  if (!transition_) return 1.0;
  const qint64 elapsed = clock_ ? clock_() : transition_->started.elapsed();
  return static_cast<double>(elapsed) / kTransitionDurationMs;
}

void PageView::AdvanceFrame() {
  if (!transition_ || transition_->to.size() != FrameSize()) return;
  Transition& t = *transition_;
  const double progress = std::min(Progress(), 1.0);
  if (progress < t.shown) {
    // Only a test's clock goes back.
    t.shown = progress;
    t.composed = -1.0;
    t.unpaintedAreGains = false;
    update();
    return;
  }
  if (!(progress > t.shown)) return;
  if (t.kind == kFadeKind) {
    // Every pixel changes: the whole frame, blended as it is painted.
    t.shown = progress;
    update();
    return;
  }
  RevealGain(t.to.size(), t.kind, t.shown, progress, t.seed, mask_);
  t.shown = progress;
  // Only what the reveal gained goes to the window system: the band of a
  // wipe, not the screen.
  bool exact = false;
  const QRegion gained = RepaintRegion(mask_, devicePixelRatioF(), mostRepaintRects_, &exact);
  t.unpainted += gained;
  t.unpaintedAreGains = t.unpaintedAreGains && exact;
  update(gained);
}

const QImage& PageView::ComposedFrame() {
  Transition& t = *transition_;
  if (t.kind == kFadeKind || t.composed < 0.0 || t.composed > t.shown || composed_.size() != t.to.size()) {
    if (composed_.isNull()) composed_ = TakeFrame();
    RenderTransition(t.from, t.to, t.kind, t.shown, t.seed, composed_, mask_);
  } else if (t.composed < t.shown) {
    AdvanceTransition(t.to, t.kind, t.composed, t.shown, t.seed, composed_, mask_);
  }
  t.composed = t.shown;
  return composed_;
}

void PageView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Work in device pixels so that frames and pictures are copied 1:1.
  const double dpr = devicePixelRatioF();
  painter.scale(1.0 / dpr, 1.0 / dpr);
  QRegion area = event->region();
  if (dpr != 1.0) {
    // Covering device pixels: a fractional edge is painted, not left out.
    area = QRegion();
    for (const QRect& r : event->region())
      area += QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toAlignedRect();
  }
  // During a transition: a paint of only what the frames revealed since the
  // last paint takes it straight from the new picture; any other (an expose,
  // a grab, a widget closing above) needs the whole frame, made up then.
  // Only the frame clock moves the transition on: a paint that did would ask
  // for the next one at once, and frames would follow without pause.
  const QImage* frame = nullptr;
  bool blend = false;
  if (transition_ && Progress() < 1.0 && transition_->to.size() == FrameSize()) {
    Transition& t = *transition_;
    blend = t.kind == kFadeKind;
    const bool onlyGains = t.unpaintedAreGains && (event->region() - t.unpainted).isEmpty();
    if (!blend) frame = onlyGains ? &t.to : &ComposedFrame();
    t.unpainted = QRegion();
    t.unpaintedAreGains = true;
  }
  PaintEachArea(painter, area & QRect(QPoint(0, 0), FrameSize()), [this, &painter, frame, blend](const QRect& part) {
    if (blend) {
      PaintBlend(painter, part);
    } else {
      PaintArea(painter, part, frame);
    }
  });
  if (!transition_ && event->region().intersects(caption_.Area())) {
    painter.resetTransform();
    caption_.Paint(painter);
  }
  LogFrame();
}

void PageView::PaintBlend(QPainter& painter, const QRect& area) {
  Transition& t = *transition_;
  // On screen, the window's pixels are an image in memory (Qt's raster
  // backing store): blended straight into it, a frame costs one pass over
  // the screen instead of two.
  QPaintDevice* target = painter.device() == this ? painter.paintEngine()->paintDevice() : nullptr;
  if (target != nullptr && target->devType() == QInternal::Image) {
    QImage& window = *static_cast<QImage*>(target);
    const QPointF corner = QPointF(mapTo(this->window(), QPoint(0, 0))) * devicePixelRatioF();
    if (window.depth() == 32 && corner == corner.toPoint() &&
        QRect(QPoint(0, 0), window.size()).contains(area.translated(corner.toPoint()))) {
      BlendFrames(t.from, t.to, t.shown, area, window, area.topLeft() + corner.toPoint());
      return;
    }
  }
  // Elsewhere (a grab), through the scratch frame, only where asked.
  if (composed_.size() != t.to.size()) composed_ = TakeFrame();
  BlendFrames(t.from, t.to, t.shown, area, composed_);
  t.composed = -1.0;
  painter.drawImage(area.topLeft(), composed_, area);
}

void PageView::PaintArea(QPainter& painter, const QRect& area, const QImage* transitionFrame) const {
  if (transitionFrame != nullptr) {
    painter.drawImage(area.topLeft(), *transitionFrame, area);
    return;
  }
  QRegion black(area);
  if (shown_.hasPicture) {
    const double dpr = devicePixelRatioF();
    black -= QRect(static_cast<int>(std::lround(shown_.place.left() * dpr)),
                   static_cast<int>(std::lround(shown_.place.top() * dpr)),
                   static_cast<int>(std::lround(shown_.place.width() * dpr)),
                   static_cast<int>(std::lround(shown_.place.height() * dpr)));
  }
  for (const QRect& r : black) {
    if (shown_.backdrop.isNull()) {
      painter.fillRect(r, Qt::black);
    } else {
      painter.drawImage(r.topLeft(), shown_.backdrop, r);
    }
  }
  DrawPicture(painter, shown_);
}

void PageView::resizeEvent(QResizeEvent* event) {
  // The frames of a running transition no longer fit: show its end.
  if (transition_) EndTransition();
  caption_.Set(shown_.caption, event->size());
  QWidget::resizeEvent(event);
}

void PageView::FrameTick() {
  // Progress comes from the clock, so a late tick is not made up by extra
  // frames and the transition ends on time.
  if (Progress() >= 1.0) {
    EndTransition();
    return;
  }
  AdvanceFrame();
}

void PageView::EndTransition() {
  frameTimer_.stop();
  if (!transition_) return;
  // What the last frame left of the old picture; the still view paints it.
  QRegion rest = rect();
  if (transition_->to.size() == FrameSize()) {
    RevealGain(transition_->to.size(), transition_->kind, transition_->shown, 1.0, transition_->seed, mask_);
    rest = RepaintRegion(mask_, devicePixelRatioF(), mostRepaintRects_);
  }
  RecycleFrame(std::move(transition_->from));
  RecycleFrame(std::move(transition_->to));
  transition_.reset();
  RecycleFrame(std::exchange(composed_, QImage()));
  mask_ = RevealMask();
  if (rest.isEmpty() && caption_.Area().isEmpty()) {
    LogFrame();  // the last frame drawn was already the end
  } else {
    update(rest);
    update(caption_.Area());
  }
  emit TransitionFinished();
}

void PageView::StartAnimation(const DecodedPicture& picture, int loopsDone) {
  animation_ = picture.animation;
  loopsDone_ = loopsDone;
  const int count = animation_->LoopCount();
  if (count > 0 && loopsDone_ >= count) {
    animation_.reset();
    return;
  }
  nextDelayMs_ = picture.delayMs;
  animationTimer_.start(FrameDelay(nextDelayMs_));
}

void PageView::StopAnimation() {
  animationTimer_.stop();
  animation_.reset();
}

void PageView::AnimationTick() {
  if (!animation_) return;
  int delay = 0;
  bool wrapped = false;
  QImage frame = animation_->NextFrame(&delay, &wrapped);
  if (wrapped) {
    ++loopsDone_;
    const int count = animation_->LoopCount();
    if (count > 0 && loopsDone_ >= count) {
      // Played as often as it asks: it rests on its last frame.
      animation_.reset();
      return;
    }
  }
  if (!frame.isNull()) {
    shown_.image = Opaque32(std::move(frame));
    if (transition_) {
      QPainter painter(&transition_->to);
      DrawPicture(painter, shown_);
      // What the transition has revealed shows the new frame too: the whole
      // frame is composed again at the next paint, which is not only gains.
      transition_->composed = -1.0;
      transition_->unpaintedAreGains = false;
    }
    update(shown_.place);
  }
  nextDelayMs_ = delay;
  animationTimer_.start(FrameDelay(delay));
}

void PageView::LogFrame() {
  if (frameLog_ < 0) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%c %lld\n", transition_ ? 'T' : 'S',
                              static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000);
  if (n > 0) {
    [[maybe_unused]] const ssize_t written = ::write(frameLog_, line, static_cast<size_t>(n));
  }
}

}  // namespace kalivue
