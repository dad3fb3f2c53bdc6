// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QWidget>

namespace kalivue {

// An end piece of the control bar: a navy panel with a raised one-pixel bevel.
// A press of any mouse button on it moves the whole bar with the pointer
// until the button is released. The window manager's own move is asked for
// first; where none runs (a bare X server, the offscreen platform), the handle
// follows the pointer itself. The position is not limited to the screen.
//
// UI thread only, like every widget.
class DragHandle : public QWidget {
  Q_OBJECT

 public:
  explicit DragHandle(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void StopDragging();
  // What it moves: its window, or the dialog it is part of inside another window.
  QWidget* Bar();

  bool dragging_ = false;
  QPoint lastPointer_;  // global
};

}  // namespace kalivue
