// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/ShowOptions.h"

namespace kalivue {

// The show's choices, in the order of their table.
enum class ChoiceKey {
  delay,
  music,
  fullScreen,
  subfolders,
  shuffle,
  unattended,
  screen,
  transition,
  transitionTime,
  fill,
  caption,
  clipLength,
  clipSound,
  livePhotos,
  awake,
  remote
};
inline constexpr std::size_t kChoiceCount = 16;

// How a choice's value is spelt.
enum class ValueSyntax {
  Flag,    // "true" or "false"; on the command line, the option alone
  Number,  // a whole number
  Word,    // one of a few words or numbers
  Name,    // any text, taken as it is
};

// How the menu offers a choice.
enum class MenuKind {
  Check,  // one item, marked for the second of its two values
  Radio,  // one item for each value, in the menu itself
  Level,  // one item for each value, in a level below the menu
  None,   // not in the menu: its caption is the menu's entry that goes with it
};

// A value as the menu names it.
struct ChoiceValue {
  std::string text;       // as the command line and the settings file spell it
  std::string caption;    // its menu item's, with "&" before the accelerator; none for a check item's
  bool apart = false;     // a separator comes before it
  bool seedItem = false;  // one of the seed's own items offers it, not a level
};

// One choice: how each part of the program knows it. Adding a choice is one
// row of the table and one effect registered for its key.
struct ShowChoice {
  ChoiceKey key;
  const char* name;         // the choice as a word, for whoever asks from outside
  const char* settingsKey;  // under [show] in the settings file

  // The command line's option (null: the command line does not offer the
  // choice), the syntax its value shows in --help (null for a flag), its
  // help line, and the mistake a value it refuses is (%1 is the value).
  const char* option = nullptr;
  const char* valueSyntax = nullptr;
  const char* help = nullptr;
  const char* badValue = nullptr;
  // What is wrong with a value it refuses, in one line, when the value's
  // own reading can say it better than badValue (null: badValue).
  std::string (*explain)(const std::string& text) = nullptr;
  // An option beside it that lists the possible values and exits (null: none).
  const char* listOption = nullptr;
  const char* listHelp = nullptr;

  // The menu's entry: its kind and caption ("&" before the accelerator;
  // none for radio items, whose values have theirs). The seed's own items
  // keep their place at the top and their handlers; the others come below.
  // A seed's radio choice with a caption offers its other values below too,
  // in a level of that caption.
  MenuKind menu;
  const char* caption = nullptr;
  bool seed = false;

  ValueSyntax syntax;
  // The value in force, spelt out; and the value `text` spells, put into
  // `options` (false, leaving them as they were, when it spells none).
  std::string (*print)(const ShowOptions& options);
  bool (*parse)(const std::string& text, ShowOptions& options);
  // The values the menu offers, in its order; none when they are known only
  // as the menu opens (the screens of the moment).
  std::vector<ChoiceValue> (*values)();
};

// The table, in the order of ChoiceKey.
std::span<const ShowChoice, kChoiceCount> ShowChoices();
const ShowChoice& Choice(ChoiceKey key);

// The value a flag or a check item stands for when it is set or marked.
std::string OnValue(const ShowChoice& choice);

// What puts each choice into effect, one function for each key: the top of
// the program sets them, and they are called with the options in force once
// at the start and after each change of their choice.
class ChoiceEffects {
 public:
  using Effect = std::function<void(const ShowOptions&)>;

  void Set(ChoiceKey key, Effect effect) { effects_[static_cast<std::size_t>(key)] = std::move(effect); }
  void Apply(ChoiceKey key, const ShowOptions& options) const;

 private:
  std::array<Effect, kChoiceCount> effects_;
};

}  // namespace kalivue
