#include "app/ErrorHandler.h"

#include <cstdio>

#include <QApplication>
#include <QMessageBox>

namespace kalivue {
namespace {

std::function<void(const QString&)>& Reporter() {
  static std::function<void(const QString&)> reporter;
  return reporter;
}

}  // namespace

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
  return message;
}

void HandleError(const QString& message) {
  const QString text = ErrorBoxText(message);
  // Also for a terminal or the session's log, where the box leaves no trace.
  std::fprintf(stderr, "Kalivue : %s\n", text.toLocal8Bit().constData());
  if (Reporter()) {
    Reporter()(text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Kalivue"), text, QMessageBox::Ok,
                  QApplication::activeWindow());
  // The show screen stays on top of everything; the box must come above it.
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

void HandleError(const std::exception& error) { HandleError(QString::fromUtf8(error.what())); }

void SetErrorReporter(std::function<void(const QString& text)> reporter) { Reporter() = std::move(reporter); }

}  // namespace kalivue
