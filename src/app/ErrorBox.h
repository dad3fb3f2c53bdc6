#pragma once

#include <QString>

namespace kalivue {

// The program's error reporter: a critical message box titled "Kalivue"
// above the show screen, waiting for the user. Installed by main.
void ShowErrorBox(const QString& text);

}  // namespace kalivue
