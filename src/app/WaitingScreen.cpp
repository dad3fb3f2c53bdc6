// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WaitingScreen.h"

#include <chrono>
#include <utility>

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "app/FolderEntry.h"

namespace kalivue {
namespace {

// Covers the screen with a black window and runs a local event loop until a folder answers or the
// user quits. Escape, a close, the hooked quit request and a polling timer all end that loop, with
// an Outcome as its exit code. The window outlives the loop, its handler cleared.
class BlackScreen final : public QWidget {
 public:
  BlackScreen() {
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setCursor(Qt::BlankCursor);
    setWindowTitle(QStringLiteral("Kalivue"));
  }

  // What Escape and a close do: quit while waiting, nothing after.
  std::function<void()> escape;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && escape) escape();
  }
  void closeEvent(QCloseEvent* event) override {
    // Ignoring the close keeps the window up once the wait is over.
    if (escape) escape();
    else event->ignore();
  }
};

}  // namespace

WaitingScreen::WaitingScreen(QScreen* screen, QuitHook hookQuit) : screen_(screen), hookQuit_(std::move(hookQuit)) {}

WaitingScreen::~WaitingScreen() = default;

WaitingScreen::Outcome WaitingScreen::WaitFor(const FolderEntry& entry) {
  QEventLoop loop;
  auto black = std::make_unique<BlackScreen>();
  black->escape = [&loop] { loop.exit(static_cast<int>(Outcome::Quit)); };
  // The hook lasts as long as the window, longer than the loop, so it looks escape up at each call
  // instead of keeping a copy.
  hookQuit_(black.get(), [screen = black.get()] {
    if (screen->escape) screen->escape();
  });
  // Nothing tells when a thread's system call returns: look now and then.
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    // A zero timeout only asks for the state, so the loop stays free for keys.
    switch (entry.Wait(std::chrono::milliseconds(0))) {
      case FolderEntry::State::Entering: return;
      case FolderEntry::State::Entered: loop.exit(static_cast<int>(Outcome::Entered)); return;
      case FolderEntry::State::Failed: loop.exit(static_cast<int>(Outcome::Failed)); return;
    }
  });
  look.start(50);
  if (screen_) {
    black->setScreen(screen_);
    // Without a window manager, nothing else sizes it.
    black->setGeometry(screen_->geometry());
  }
  black->showFullScreen();
  const auto outcome = static_cast<Outcome>(loop.exec());
  // The handler refers to the local loop, which ends with this call; left set, a later key would
  // reach a destroyed object.
  black->escape = nullptr;
  black_ = std::move(black);
  return outcome;
}

}  // namespace kalivue
