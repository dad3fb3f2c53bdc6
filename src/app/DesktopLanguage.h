// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>

namespace kalivue {

// Qt's own translations of its standard dialogs (the folder picker, the
// message boxes) for `language`, from Qt's translations folder. The show's
// own texts are French already. Returns whether a catalogue was installed;
// without one the dialogs stay in English. Needs the application object.
bool InstallQtTranslations(const QLocale& language);

}  // namespace kalivue
