// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/DragHandle.h"

#include <QDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace kalivue {
namespace {

const QColor kNavy(0x00, 0x00, 0x80);

}  // namespace

DragHandle::DragHandle(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::SizeAllCursor);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void DragHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, kNavy);
  // Raised bevel: light along the top and left, shadow along the bottom and right.
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

void DragHandle::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (dragging_) return;  // a second button while following the pointer
  QWidget* bar = Bar();
  QWindow* handle = bar->isWindow() ? bar->windowHandle() : nullptr;
  // The move loop of a window manager works with any button, like the
  // platform's own title bars; it fails where no window manager runs.
  if (handle && handle->startSystemMove()) return;
  dragging_ = true;
  lastPointer_ = event->globalPosition().toPoint();
  grabMouse();
}

void DragHandle::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!dragging_) return;
  // By the pointer's moves: the bar's position is on the screen for a window
  // of its own, in the show screen for a bar inside it.
  const QPoint pointer = event->globalPosition().toPoint();
  QWidget* bar = Bar();
  bar->move(bar->pos() + pointer - lastPointer_);
  lastPointer_ = pointer;
}

QWidget* DragHandle::Bar() {
  QWidget* bar = this;
  while (!bar->isWindow() && !qobject_cast<QDialog*>(bar)) bar = bar->parentWidget();
  return bar;
}

void DragHandle::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (dragging_ && event->buttons() == Qt::NoButton) StopDragging();
}

void DragHandle::hideEvent(QHideEvent* event) {
  StopDragging();
  QWidget::hideEvent(event);
}

void DragHandle::StopDragging() {
  if (!dragging_) return;
  dragging_ = false;
  releaseMouse();
}

}  // namespace kalivue
