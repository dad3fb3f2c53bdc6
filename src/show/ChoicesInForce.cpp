// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/ChoicesInForce.h"

#include <utility>

namespace kalivue {

// Keeps the options in force and passes each change on in a fixed order: written, shown, then
// remembered. Pick checks a value first and applies its effect last.
ChoicesInForce::ChoicesInForce(ShowOptions options, std::function<void(const OptionChange&)> remember)
    : options_(std::move(options)), remember_(std::move(remember)) {}

void ChoicesInForce::SetEffect(ChoiceKey key, ChoiceEffects::Effect effect) {
  effects_.Set(key, std::move(effect));
  effects_.Apply(key, options_);
}

bool ChoicesInForce::Pick(ChoiceKey key, const std::string& value) {
  const ShowChoice& choice = Choice(key);
  // Parsed into a copy first, so a refused value leaves options_ untouched and nobody is told.
  ShowOptions changed = options_;
  if (choice.seed || !choice.parse(value, changed)) return false;
  Choose([parse = choice.parse, value](ShowOptions& options) { parse(value, options); });
  effects_.Apply(key, options_);
  return true;
}

void ChoicesInForce::Choose(const OptionChange& change) {
  change(options_);
  for (const auto& shown : shown_) shown(options_);
  if (remember_) remember_(change);
}

}  // namespace kalivue
