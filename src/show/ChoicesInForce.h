// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/ShowChoices.h"
#include "base/ShowOptions.h"

namespace kalivue {

// The show's choices in force, and their one owner. A choice made, from the
// menu today, is written here, shown (the menu's marks), remembered for the
// next run, and put into effect by the function set for its key.
//
// UI thread only, and so are the functions it is handed.
class ChoicesInForce {
 public:
  // `remember` is handed every change, to keep it for the next run.
  ChoicesInForce(ShowOptions options, std::function<void(const OptionChange&)> remember);

  const ShowOptions& Options() const { return options_; }

  // What puts the choice `key` into effect from now on; it is put into
  // effect at once with the choices in force.
  void SetEffect(ChoiceKey key, ChoiceEffects::Effect effect);
  // Who shows the choices in force (the menu's marks, a remote), told at
  // each change.
  void OnChange(std::function<void(const ShowOptions&)> shown) { shown_.push_back(std::move(shown)); }

  // One of the choices below the seed's menu set to `value`: written, shown,
  // remembered and put into effect. False, changing nothing, for a value the
  // choice does not have, and for the seed's own items, whose handlers act
  // themselves.
  bool Pick(ChoiceKey key, const std::string& value);
  // A change the seed's handlers have put into effect already: written,
  // shown and remembered.
  void Choose(const OptionChange& change);

 private:
  ShowOptions options_;
  std::function<void(const OptionChange&)> remember_;
  std::vector<std::function<void(const ShowOptions&)>> shown_;
  ChoiceEffects effects_;
};

}  // namespace kalivue
