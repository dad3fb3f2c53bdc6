// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "base/ShowChoices.h"

namespace kalivue {

// What the command line asks for. Checked before any window or display is
// needed, so that --help, --version and every mistake end at once (the
// path's, see ResolveShowPath, as soon as its file system answers).
struct CommandLine {
  enum class Action { Show, ListScreens, PrintHelp, PrintVersion, Fail };
  Action action = Action::Show;
  // PrintHelp, PrintVersion: the text for stdout. Fail: one line for stderr.
  std::string text;
  // Show: the folder, or the picture in a folder, given to show (empty: the
  // working folder).
  std::string path;
  // Show, once the path is resolved: the folder to show, as given (empty: the
  // working folder), and the bare name of the picture to start at (empty:
  // the first).
  std::string folder;
  std::string picture;
  // Qt's -platform was given: a display may come from it, not the environment.
  bool platformGiven = false;
  // The show's choices given for this run, spelt as their values are (a
  // flag: its value when set); they win over the remembered ones. The
  // screen may be a name or a number counted from 1.
  std::array<std::optional<std::string>, kChoiceCount> choices;
  const std::optional<std::string>& Given(ChoiceKey key) const { return choices[static_cast<std::size_t>(key)]; }
};

// `argv` as the program received it, Qt's own options included: those are
// accepted here and left for QApplication to take.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The path given looked at on the file system: a folder, or a picture whose
// folder is shown from it. A mistake turns the line into a Fail. On a share
// that does not answer, this waits for it: the parse above never does.
CommandLine ResolveShowPath(CommandLine line);

// The remembered options with those of the command line over them.
ShowOptions WithCommandLine(ShowOptions options, const CommandLine& line);

// The process status for a command line that failed.
inline constexpr int kUsageError = 2;

}  // namespace kalivue
