#include "base/OverShow.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QScreen>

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

// What a modal window gets from the window system, for a dialog inside the
// show: the show's own widgets see no input while it is up, even a key that
// the dialog passes on to its parent. The dialog takes the keys as it
// shows. A centred dialog is centred again
// whenever it changes size (a message box sizes itself as it shows).
class ModalFence final : public QObject {
 public:
  ModalFence(QWidget& show, QDialog& dialog, bool centred) : show_(&show), dialog_(&dialog), centred_(centred) {
    qApp->installEventFilter(this);
  }
  ~ModalFence() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!show_ || !dialog_) return false;
    if (watched == dialog_ && event->type() == QEvent::Show) TakeFocus();
    if (centred_ && watched == dialog_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
      dialog_->move(show_->rect().center() - dialog_->rect().center());
    if (!IsInput(event->type()) || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    const bool inShow = widget == show_ || show_->isAncestorOf(widget);
    const bool inDialog = widget == dialog_ || dialog_->isAncestorOf(widget);
    return inShow && !inDialog;
  }

 private:
  // A window's dialog takes the keys as it opens; inside the show it must
  // take them from the show.
  void TakeFocus() {
    QWidget* focus = show_->focusWidget();
    if (focus != dialog_ && !dialog_->isAncestorOf(focus)) dialog_->setFocus(Qt::ActiveWindowFocusReason);
  }

  QPointer<QWidget> show_;
  QPointer<QDialog> dialog_;
  bool centred_;
};

}  // namespace

bool WindowsPlaceThemselves() { return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland")); }

QRect ShowArea(const QWidget& widget) {
  if (!widget.isWindow() && widget.parentWidget()) return widget.parentWidget()->rect();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

int ExecOverShow(QDialog& dialog, QWidget* show, OverShowPlace place) {
  if (WindowsPlaceThemselves() || !show) return dialog.exec();
  if (dialog.isWindow()) {
    // Placed until now by screen coordinates, which the show covers.
    const QPoint kept = dialog.pos() - show->geometry().topLeft();
    // Its colours stay its own, not the show's black.
    QPalette colours = dialog.palette();
    colours.setResolveMask(~QPalette::ResolveMask(0));
    dialog.setParent(show, Qt::Widget);
    dialog.setPalette(colours);
    dialog.move(kept);
    // A window gets its background filled; a child widget fills its own.
    if (!dialog.testAttribute(Qt::WA_NoSystemBackground)) dialog.setAutoFillBackground(true);
  }
  const ModalFence fence(*show, dialog, place == OverShowPlace::Centred);
  dialog.raise();
  return dialog.exec();
}

}  // namespace kalivue
