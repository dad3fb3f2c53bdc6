#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace kalivue {

// The application's default error handler: every event handler catches at
// its boundary and hands the exception here. It shows the message in a
// critical message box titled "Kalivue", with a full stop added when the
// last character sorts after ".".
void HandleError(const std::exception& error);
void HandleError(const QString& message);

// The text the box shows for `message`.
QString ErrorBoxText(const QString& message);

// Tests put a recorder in place of the message box; an empty function puts
// the box back.
void SetErrorReporter(std::function<void(const QString& text)> reporter);

}  // namespace kalivue
