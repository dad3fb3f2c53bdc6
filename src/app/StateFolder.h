// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kalivue {

// The program's state folder: $XDG_STATE_HOME/kalivue, or
// ~/.local/state/kalivue when that is unset or not absolute; empty when
// there is no home either. Not created here.
std::string StateFolder();

}  // namespace kalivue
