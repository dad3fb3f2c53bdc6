// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

class QObject;
class QScreen;
class QWidget;

namespace kalivue {

class FolderEntry;

// Ties a quit request from outside (SIGTERM, SIGINT) to `quit` for as long
// as `owner` lives.
using QuitHook = std::function<void(QObject* owner, std::function<void()> quit)>;

// A black screen over `screen` while the folder to show does not answer at
// start, as the show's screen would be; Escape or a quit request end the
// wait. Without it, on a share that does not answer, nothing would show and
// nothing would take a key until the share came back.
class WaitingScreen {
 public:
  enum class Outcome { Entered, Failed, Quit };

  WaitingScreen(QScreen* screen, QuitHook hookQuit);
  ~WaitingScreen();
  WaitingScreen(const WaitingScreen&) = delete;
  WaitingScreen& operator=(const WaitingScreen&) = delete;

  // Shows the black screen and runs events until `entry` answers or the
  // user quits. The screen stays up, taking no key, until destroyed: the
  // show's screen comes up over it with no glimpse of the desktop between.
  Outcome WaitFor(const FolderEntry& entry);

 private:
  QScreen* screen_;
  QuitHook hookQuit_;
  std::unique_ptr<QWidget> black_;
};

}  // namespace kalivue
