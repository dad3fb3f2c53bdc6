// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include <QString>

#include "base/ShowOptions.h"

namespace kalivue {

// The remembered choices: $XDG_CONFIG_HOME/kalivue/kalivue.conf (INI).
QString SettingsPath();

// The options the file holds; a missing file gives the defaults. A file that
// cannot be read or is damaged gives the defaults, and so does a value that
// makes no sense for its key; `warning` then says why in one line (else it
// is left empty).
ShowOptions ReadSettings(const QString& path, std::string& warning);

// Writes the whole file anew, atomically: a failed write leaves the previous
// file as it was. False, with `warning` set, when it could not be written.
bool WriteSettings(const QString& path, const ShowOptions& options, std::string& warning);

}  // namespace kalivue
