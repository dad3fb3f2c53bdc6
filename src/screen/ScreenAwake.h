// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QString>

namespace kalivue {

// Keeps the desktop from blanking the screen or starting its screensaver
// while the show is up (freedesktop ScreenSaver over the session bus).
// GNOME and KDE answer it on Wayland as on X11; Wayland's own idle-inhibit
// protocol is left aside: Qt 6.4 does not offer it, nor do GNOME and weston.
// Without a session bus or such a service it does nothing.
class ScreenAwake {
 public:
  ScreenAwake();
  ScreenAwake(const ScreenAwake&) = delete;
  ScreenAwake& operator=(const ScreenAwake&) = delete;
  ~ScreenAwake();

  // Held again after a release: the frame sleeps and wakes.
  void Hold(const QString& reason);
  void Release();

 private:
  struct State {
    bool asked = false;
    bool held = false;
    bool released = false;
    unsigned cookie = 0;
  };
  static void Send(unsigned cookie);

  std::shared_ptr<State> state_;  // shared with the pending answer
};

}  // namespace kalivue
