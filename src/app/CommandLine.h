#pragma once

#include <string>

namespace kalivue {

// What the command line asks for. Checked before any window or display is
// needed, so that --help, --version and every mistake end at once.
struct CommandLine {
  enum class Action { Show, PrintHelp, PrintVersion, Fail };
  Action action = Action::Show;
  // PrintHelp, PrintVersion: the text for stdout. Fail: one line for stderr.
  std::string text;
  // Show: the folder to show, as given (empty: the working folder), and the
  // bare name of the picture to start at (empty: the first).
  std::string folder;
  std::string picture;
  // Qt's -platform was given: a display may come from it, not the environment.
  bool platformGiven = false;
};

// `argv` as the program received it, Qt's own options included: those are
// accepted here and left for QApplication to take.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The process status for a command line that failed.
inline constexpr int kUsageError = 2;

}  // namespace kalivue
