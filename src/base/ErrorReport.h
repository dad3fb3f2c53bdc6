// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace kalivue {

// The application's default error handler: every event handler catches at
// its boundary and hands the exception here. The message goes to stderr as
// "Kalivue : <message>", then to the reporter the program installed (a
// message box); with none, stderr is all. A full stop is added when the
// last character sorts after ".".
void HandleError(const std::exception& error);
void HandleError(const QString& message);

// The text the box shows for `message`.
QString ErrorBoxText(const QString& message);

// Who shows a failure to the user; it is given the text ErrorBoxText made.
// The program installs its message box at start-up, tests a recorder; an
// empty function leaves stderr alone.
using ErrorReporter = std::function<void(const QString& text)>;
void SetErrorReporter(ErrorReporter reporter);

// Runs an event handler's work; whatever it throws stops here, since no
// exception may cross Qt's event dispatch, and its message goes to
// `onFailure` (HandleError by default). Exceptions of unknown type read
// "Erreur inattendue".
void Guarded(const std::function<void()>& work);
void Guarded(const std::function<void()>& work, const std::function<void(const QString& message)>& onFailure);

}  // namespace kalivue
