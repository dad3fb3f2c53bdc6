// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/PageView.h"

#include <cmath>
#include <utility>

#include <QFileInfo>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

#include "view/ClipContent.h"
#include "view/RepaintRegion.h"

namespace kalivue {

PageView::PageView(QWidget* parent)
    : QWidget(parent),
      player_(frames_,
              TransitionPlayer::Screen{[this] { return FrameSize(); }, [this] { return Ratio(); },
                                       [this](const QRegion& region) { update(region); }},
              MostRepaintRects(QGuiApplication::platformName())) {
  setFocusPolicy(Qt::NoFocus);
  setContextMenuPolicy(Qt::PreventContextMenu);
  // Every pixel is painted here; nothing to clear beforehand.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);

  connect(&player_, &TransitionPlayer::TimeUp, this, &PageView::EndTransition);
  connect(&cache_, &DecodeCache::Decoded, this, &PageView::OnDecoded);
}

PageView::~PageView() = default;

void PageView::ShowCaptions(bool on) {
  if (on) return;
  update(caption_.Area());
  shown_.caption.clear();
  caption_.Set(QString(), size());
}

void PageView::SetClipLength(int seconds) {
  clipLength_ = seconds;
  if (auto* clip = dynamic_cast<ClipContent*>(shown_.moving.get())) clip->SetLength(seconds);
}

void PageView::SetClipOptions(const std::vector<std::pair<std::string, std::string>>& options) {
  ClipSettings settings = cache_.ClipSettingsInForce();
  settings.extra = options;
  cache_.SetClipSettings(settings);
}

void PageView::PauseClip(bool paused) {
  if (paused == clipPaused_) return;
  clipPaused_ = paused;
  if (dynamic_cast<ClipContent*>(shown_.moving.get()) != nullptr) Resume();
}

void PageView::Navigate(const std::string& pagePath) {
  const SlidePage page = PageReader::Read(pagePath);
  std::optional<DecodeKey> key = reader_.KeyFor(page);
  // The clip on screen stops as its page is left, even while the next one
  // loads; its sound with it.
  if (dynamic_cast<ClipContent*>(shown_.moving.get()) != nullptr) Hold(shown_.moving);
  UpdateSound();
  if (page.clip) {
    ClipSettings settings = cache_.ClipSettingsInForce();
    settings.muted = page.muted;
    cache_.SetClipSettings(settings);
  }
  cache_.SetCurrent(key);
  const DecodedPicture* ready = key ? cache_.Ready(*key) : nullptr;
  if (!key || ready != nullptr) {
    pending_.reset();
    Present(page, key, ready);
    return;
  }
  pending_ = Pending{page, std::move(*key)};
}

void PageView::Stop() {
  pending_.reset();
  cache_.CancelLoading();
}

void PageView::Prefetch(const std::string& picturePath, int width, int height) {
  if (picturePath.empty() || width <= 0 || height <= 0) return;
  cache_.SetNext(reader_.KeyFor(picturePath, width, height));
}

void PageView::OnDecoded(const DecodeKey& key) {
  if (!pending_ || !(pending_->key == key)) return;
  const Pending pending = std::move(*pending_);
  pending_.reset();
  Present(pending.page, pending.key, cache_.Ready(key));
}

void PageView::Present(const SlidePage& page, const std::optional<DecodeKey>& key, const DecodedPicture* picture) {
  // Paused where it stands: its page may come back.
  if (shown_.moving) Hold(shown_.moving);

  const bool pictured = page.hasPicture || page.clip;
  Shown next;
  next.hasPicture = pictured && picture != nullptr && !picture->image.isNull();
  next.place = QRect(page.placement.left, page.placement.top, page.placement.width, page.placement.height);
  if (next.hasPicture) {
    next.moving = key ? cache_.Moving(*key) : nullptr;
    if (auto* clip = dynamic_cast<ClipContent*>(next.moving.get())) {
      // A clip seen to its end plays again from its start when its page
      // comes back.
      if (clip->Ended()) clip->Rewind();
      clip->SetMuted(page.muted);
      clip->SetLoop(page.loop);
      clip->SetLength(clipLength_);
    }
    next.image = next.moving ? next.moving->Frame() : picture->image;
    next.caption = QString::fromStdString(page.caption);
    if (picture->backdrop.size() == FrameSize()) next.backdrop = picture->backdrop;
  }

  const bool animate = pictured && page.transition && isVisible() && !FrameSize().isEmpty();
  bool repaint = true;
  if (animate) {
    // Mid-transition: carry on from what is on screen now.
    const bool midTransition = player_.Running();
    QImage from = player_.Cut();
    if (from.isNull()) from = FrameOf(shown_);
    shown_ = std::move(next);
    QImage to = FrameOf(shown_);
    // The old caption goes with the old picture; the new one comes once the
    // transition has ended.
    update(caption_.Area());
    caption_.Set(shown_.caption, size());
    player_.Start(std::move(from), std::move(to), player_.KindFor(page), TransitionPlayer::DurationFor(page));
    // The first frame is what the screen shows already, unless a transition
    // was cut short after its last frame was drawn.
    repaint = midTransition;
  } else {
    player_.Drop();
    shown_ = std::move(next);
    caption_.Set(shown_.caption, size());
  }
  Resume();
  if (repaint) update();
  emit PageShown();
  // A picture draws what it can, as a browser does, even nothing; one that
  // gave not a single pixel, or a clip that gives no frame, is said.
  if (!shown_.hasPicture && (page.clip || (page.hasPicture && picture != nullptr))) {
    const QString problem = key ? cache_.Problem(*key) : QString();
    const QString name = QFileInfo(QString::fromLocal8Bit(page.source)).fileName();
    emit Undrawable(!problem.isEmpty() ? problem
                    : page.clip        ? QStringLiteral("Impossible de lire la vidéo %1").arg(name)
                                       : QStringLiteral("Impossible de lire l'image %1").arg(name),
                    page.clip);
  }
  // Whoever waits for the end of a page that comes back played out waits
  // no more.
  if (shown_.moving && shown_.moving->Ended()) emit ContentEnded();
}

void PageView::HoldStill(bool still) {
  if (still == still_) return;
  still_ = still;
  Resume();
}

void PageView::Resume() {
  if (!shown_.moving) return;
  bool play = !still_;
  if (dynamic_cast<ClipContent*>(shown_.moving.get()) != nullptr) {
    // A clip starts once its transition is over, and holds with the show.
    play = play && !clipPaused_ && !player_.Running();
  }
  if (play) {
    Play(shown_.moving);
  } else {
    Hold(shown_.moving);
  }
  UpdateSound();
}

void PageView::Play(std::shared_ptr<MovingContent> moving) {
  connect(moving.get(), &MovingContent::FrameChanged, this, &PageView::OnMovingFrame, Qt::UniqueConnection);
  connect(moving.get(), &MovingContent::ContentEnded, this, &PageView::OnMovingEnded, Qt::UniqueConnection);
  moving->Play();
}

void PageView::Hold(const std::shared_ptr<MovingContent>& moving) {
  moving->Pause();
  disconnect(moving.get(), nullptr, this, nullptr);
}

void PageView::OnMovingEnded() {
  UpdateSound();
  emit ContentEnded();
}

void PageView::UpdateSound() {
  const auto* clip = dynamic_cast<const ClipContent*>(shown_.moving.get());
  const bool sounding = clip != nullptr && clip->Playing() && clip->Sounding();
  if (sounding == sounding_) return;
  sounding_ = sounding;
  emit ClipSound(sounding);
}

void PageView::OnMovingFrame() {
  shown_.image = shown_.moving->Frame();
  if (QImage* to = player_.NewFrame()) {
    QPainter painter(to);
    DrawPicture(painter, shown_);
    player_.Retouched();
  }
  update(shown_.place);
}

void PageView::DrawPicture(QPainter& painter, const Shown& shown) const {
  if (!shown.hasPicture) return;
  const double dpr = Ratio();
  const QRectF target(shown.place.left() * dpr, shown.place.top() * dpr, shown.place.width() * dpr,
                      shown.place.height() * dpr);
  if (shown.image.size() == reader_.DeviceSize(shown.place.width(), shown.place.height()) &&
      shown.image.size() == target.size().toSize()) {
    // Decoded at exactly the size it is shown at: a plain copy, no filtering.
    painter.drawImage(QPoint(static_cast<int>(std::lround(target.left())), static_cast<int>(std::lround(target.top()))),
                      shown.image);
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, shown.image);
  }
}

QImage PageView::FrameOf(const Shown& shown) {
  QImage frame = frames_.Take(FrameSize());
  if (shown.backdrop.size() != frame.size()) frame.fill(Qt::black);
  QPainter painter(&frame);
  if (!frame.isNull() && shown.backdrop.size() == frame.size()) painter.drawImage(QPoint(0, 0), shown.backdrop);
  DrawPicture(painter, shown);
  return frame;
}

void PageView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Work in device pixels so that frames and pictures are copied 1:1.
  const double dpr = Ratio();
  painter.scale(1.0 / dpr, 1.0 / dpr);
  QRegion area = event->region();
  if (dpr != 1.0) {
    // Covering device pixels: a fractional edge is painted, not left out.
    area = QRegion();
    for (const QRect& r : event->region())
      area += QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toAlignedRect();
  }
  const QImage* frame = nullptr;
  const bool blend = player_.PlanPaint(event->region(), frame) && frame == nullptr;
  PaintEachArea(painter, area & QRect(QPoint(0, 0), FrameSize()), [this, &painter, frame, blend](const QRect& part) {
    if (blend) {
      PaintBlend(painter, part);
    } else {
      PaintArea(painter, part, frame);
    }
  });
  if (!player_.Running() && event->region().intersects(caption_.Area())) {
    painter.resetTransform();
    caption_.Paint(painter);
  }
  log_.Frame(player_.Running());
}

void PageView::PaintBlend(QPainter& painter, const QRect& area) {
  // On screen, the window's pixels are an image in memory (Qt's raster
  // backing store): blended straight into it, a frame costs one pass over
  // the screen instead of two.
  QPaintDevice* target = painter.device() == this ? painter.paintEngine()->paintDevice() : nullptr;
  if (target != nullptr && target->devType() == QInternal::Image) {
    QImage& window = *static_cast<QImage*>(target);
    const QPointF corner = QPointF(mapTo(this->window(), QPoint(0, 0))) * Ratio();
    if (window.depth() == 32 && window.devicePixelRatio() == Ratio() && corner == corner.toPoint() &&
        QRect(QPoint(0, 0), window.size()).contains(area.translated(corner.toPoint()))) {
      player_.Blend(area, window, area.topLeft() + corner.toPoint());
      return;
    }
  }
  // Elsewhere (a grab), through the scratch frame, only where asked.
  painter.drawImage(area.topLeft(), player_.Blended(area), area);
}

void PageView::PaintArea(QPainter& painter, const QRect& area, const QImage* transitionFrame) const {
  if (transitionFrame != nullptr) {
    painter.drawImage(area.topLeft(), *transitionFrame, area);
    return;
  }
  QRegion black(area);
  if (shown_.hasPicture) {
    const double dpr = Ratio();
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
  if (player_.Running()) EndTransition();
  caption_.Set(shown_.caption, event->size());
  QWidget::resizeEvent(event);
}

void PageView::EndTransition() {
  // What the last frame left of the old picture; the still view paints it.
  QRegion rest = rect();
  if (!player_.Finish(rest)) return;
  if (rest.isEmpty() && caption_.Area().isEmpty()) {
    log_.Frame(false);  // the last frame drawn was already the end
  } else {
    update(rest);
    update(caption_.Area());
  }
  emit TransitionFinished();
  Resume();
}

}  // namespace kalivue
