// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled only into kalivue-test-input, a test build of the program: weston
// offers its clients no way to be sent keys or pointer moves (no XTEST, no
// virtual keyboard), so the real-window tests on Wayland write them, a line
// each, into the pipe named by KALIVUE_TEST_INPUT:
//   key NAME        a press and release, NAME as QKeySequence reads it (F1, Return)
//   move X Y        the pointer to X, Y of the show screen
//   press X Y       the left button pressed there, and released by
//   release X Y
// They enter Qt where the platform's own input enters it, so the program's
// windows, modality and focus handle them as they handle a user's.
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include <QApplication>
#include <QKeySequence>
#include <QSocketNotifier>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace {

// The show screen: the program's widest visible window.
QWindow* ShowWindow() {
  QWidget* widest = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && (!widest || widget->width() > widest->width())) widest = widget;
  return widest ? widest->windowHandle() : nullptr;
}

// Where a key goes: the window the compositor gave the keyboard; with no seat
// (weston's headless backend has none), the open menu, else the show screen,
// where Qt's own modal handling decides as it would for a real key.
QWindow* KeyWindow() {
  if (QWindow* focus = QGuiApplication::focusWindow()) return focus;
  if (QWidget* popup = QApplication::activePopupWidget()) return popup->windowHandle();
  return ShowWindow();
}

void Run(const QString& line) {
  const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return;
  if (words[0] == QLatin1String("key") && words.size() == 2) {
    const QKeyCombination key = QKeySequence::fromString(words[1])[0];
    if (QWindow* window = KeyWindow()) QTest::keyClick(window, key.key(), key.keyboardModifiers());
    return;
  }
  if (words.size() != 3) return;
  QWindow* show = ShowWindow();
  if (!show) return;
  const QPoint at(words[1].toInt(), words[2].toInt());
  if (words[0] == QLatin1String("move")) QTest::mouseMove(show, at);
  else if (words[0] == QLatin1String("press")) QTest::mousePress(show, Qt::LeftButton, Qt::NoModifier, at);
  else if (words[0] == QLatin1String("release")) QTest::mouseRelease(show, Qt::LeftButton, Qt::NoModifier, at);
}

void ListenForTestInput() {
  const QByteArray path = qgetenv("KALIVUE_TEST_INPUT");
  if (path.isEmpty()) return;
  // Opened for writing too, so the pipe never reads as ended between writers.
  const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, qApp);
  auto pending = std::make_shared<QByteArray>();
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [fd, pending] {
    char buffer[256];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) pending->append(buffer, got);
    qsizetype end;
    while ((end = pending->indexOf('\n')) >= 0) {
      const QString line = QString::fromUtf8(pending->left(end)).trimmed();
      pending->remove(0, end + 1);
      Run(line);
    }
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(ListenForTestInput)
