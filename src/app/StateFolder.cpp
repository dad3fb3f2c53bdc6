// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StateFolder.h"

#include <cstdlib>

namespace kalivue {

// Only a value starting with a slash counts, so an empty or relative variable falls through;
// HOME=/home/u alone gives /home/u/.local/state/kalivue.
std::string StateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/kalivue";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/kalivue";
  return {};
}

}  // namespace kalivue
