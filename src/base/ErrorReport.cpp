// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ErrorReport.h"

#include <cstdio>

namespace kalivue {
namespace {

// Sends failure messages to stderr and then to one reporter shared by the whole program, held in a
// static that is created empty on first use. Guarded turns exceptions from a piece of work into
// such messages.
ErrorReporter& Reporter() {
  static ErrorReporter reporter;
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
  // An empty std::function tests false; calling it would throw std::bad_function_call.
  if (Reporter()) Reporter()(text);
}

void HandleError(const std::exception& error) { HandleError(QString::fromUtf8(error.what())); }

void SetErrorReporter(ErrorReporter reporter) { Reporter() = std::move(reporter); }

void Guarded(const std::function<void()>& work) {
  Guarded(work, [](const QString& message) { HandleError(message); });
}

void Guarded(const std::function<void()>& work, const std::function<void(const QString& message)>& onFailure) {
  try {
    work();
  } catch (const std::exception& error) {
    // The callback runs outside the try block, so an exception it throws itself reaches Guarded's
    // caller.
    onFailure(QString::fromUtf8(error.what()));
  } catch (...) {
    onFailure(QStringLiteral("Erreur inattendue"));
  }
}

}  // namespace kalivue
