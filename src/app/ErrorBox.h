// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace kalivue {

// The program's error reporter: a critical message box titled "Kalivue"
// above the show screen `show`, centred on it, waiting for the user.
// Installed by main.
void ShowErrorBox(const QString& text, QWidget* show);

}  // namespace kalivue
