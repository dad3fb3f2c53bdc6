// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/ShowChoices.h"

namespace kalivue {

struct RemoteState;

// The choices a phone may change: the rows of the show's table, as the
// remote names them.
class RemoteChoices {
 public:
  // The row of that name, when the remote offers it; null otherwise.
  static const ShowChoice* Find(const std::string& name);

  // GET /api/choices: each offered choice with its caption, its values and
  // the value in force (the screens' names are the state's).
  static std::string Json(const RemoteState& state);

  // Empty when `value` is one the choice takes from the remote; otherwise
  // why not, in French.
  static std::string Refusal(const ShowChoice& choice, const std::string& value, const RemoteState& state);
};

}  // namespace kalivue
