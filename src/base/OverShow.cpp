// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/OverShow.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QScreen>

#include "base/ScreenShape.h"

namespace kalivue {
namespace {

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu: return true;
    default: return false;
  }
}

enum class Outside {
  Ignored,      // a dialog: a press beside it does nothing
  ClosesPiece,  // a menu: a press beside it closes it
};

// What a modal window or a popup gets from the window system, for a piece
// inside the show: the show's own widgets see no input while it is up, even
// a key that the piece passes on to its parent. The piece takes the keys as
// it shows, and gives them back as it closes. A centred piece is centred again whenever it changes size (a
// message box sizes itself as it shows).
class ModalFence final : public QObject {
 public:
  ModalFence(QWidget& show, QWidget& piece, bool centred, Outside outside)
      : show_(&show), piece_(&piece), centred_(centred), outside_(outside) {
    qApp->installEventFilter(this);
  }
  ~ModalFence() override {
    qApp->removeEventFilter(this);
    // The keys go back to the show, not to the hidden piece.
    if (show_) show_->setFocus(Qt::ActiveWindowFocusReason);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!show_ || !piece_) return false;
    if (watched == piece_ && event->type() == QEvent::Show) TakeFocus();
    if (centred_ && watched == piece_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
      piece_->move(show_->rect().center() - piece_->rect().center());
    if (!IsInput(event->type()) || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    const bool inShow = widget == show_ || show_->isAncestorOf(widget);
    const bool inPiece = widget == piece_ || piece_->isAncestorOf(widget);
    if (!inShow || inPiece) return false;
    if (outside_ == Outside::ClosesPiece && event->type() == QEvent::MouseButtonPress) piece_->hide();
    return true;
  }

 private:
  // A window takes the keys as it opens; inside the show a piece must take
  // them from the show.
  void TakeFocus() {
    QWidget* focus = show_->focusWidget();
    if (focus != piece_ && !piece_->isAncestorOf(focus)) piece_->setFocus(Qt::ActiveWindowFocusReason);
  }

  QPointer<QWidget> show_;
  QPointer<QWidget> piece_;
  bool centred_;
  Outside outside_;
};

// Makes `piece`, a window until now, a child of `show`, where it was on the
// screen, with its own colours rather than the show's black.
void PutInShow(QWidget& piece, QWidget& show) {
  if (!piece.isWindow()) return;
  const QPoint kept = piece.pos() - show.geometry().topLeft();
  QPalette colours = piece.palette();
  colours.setResolveMask(~QPalette::ResolveMask(0));
  piece.setParent(&show, Qt::Widget);
  piece.setPalette(colours);
  piece.move(kept);
  // A window gets its background filled; a child widget fills its own.
  if (!piece.testAttribute(Qt::WA_NoSystemBackground)) piece.setAutoFillBackground(true);
}

}  // namespace

bool WindowsPlaceThemselves() { return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland")); }

QRect ShowArea(const QWidget& widget, const QRect& showScreen) {
  if (!widget.isWindow() && widget.parentWidget()) return widget.parentWidget()->rect();
  if (showScreen.isValid()) return showScreen;
  const QScreen* screen = widget.screen();
  return screen ? screen->geometry() : QRect(QPoint(0, 0), kNoScreenSize);
}

int ExecOverShow(QDialog& dialog, QWidget* show, OverShowPlace place) {
  if (WindowsPlaceThemselves() || !show) return dialog.exec();
  PutInShow(dialog, *show);
  const ModalFence fence(*show, dialog, place == OverShowPlace::Centred, Outside::Ignored);
  dialog.raise();
  return dialog.exec();
}

QAction* ExecMenuOverShow(QMenu& menu, QWidget* show, QPoint at) {
  if (!show) return menu.exec(at);
  if (WindowsPlaceThemselves()) return menu.exec(show->mapToGlobal(at));
  // A popup's grab needs a click or a key to answer: a compositor dismisses
  // one opened on a pointer move (the corner) at once. Inside the show the
  // menu needs no grab.
  PutInShow(menu, *show);
  QAction* picked = nullptr;
  QEventLoop loop;
  // Qt hides a menu on a pick only when it is a popup.
  const QMetaObject::Connection onPick = QObject::connect(&menu, &QMenu::triggered, &loop, [&](QAction* action) {
    picked = action;
    menu.hide();
  });
  const QMetaObject::Connection onHide = QObject::connect(&menu, &QMenu::aboutToHide, &loop, &QEventLoop::quit);
  const ModalFence fence(*show, menu, false, Outside::ClosesPiece);
  menu.move(at);
  menu.adjustSize();
  menu.show();
  menu.raise();
  loop.exec();
  QObject::disconnect(onPick);
  QObject::disconnect(onHide);
  return picked;
}

}  // namespace kalivue
