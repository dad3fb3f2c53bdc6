// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

namespace kalivue {

// The display's own power, turned off while the frame sleeps, where the
// window system lets a client do it:
// - X11: the server's DPMS extension (forced off, forced on);
// - wlroots compositors (sway, labwc, wayfire...): their output power
//   protocol, over a connection of its own;
// - KDE Plasma on Wayland: KWin's DPMS protocol;
// - GNOME on Wayland: Mutter's DisplayConfig PowerSaveMode over the session
//   bus (GNOME on Xorg has DPMS).
// Anywhere else nothing happens: the frame's black screen stays lit.
class DisplayPower {
 public:
  virtual ~DisplayPower() = default;
  // "x11-dpms", "wlr-output-power", "kwin-dpms", "gnome-mutter" or "none".
  virtual const char* Name() const = 0;
  // Asks and returns at once; a refusal leaves the display as it was.
  virtual void SetDisplayOn(bool on) = 0;
};

// The one the running Qt platform allows; "none" at worst. Needs the
// application object.
std::unique_ptr<DisplayPower> MakeDisplayPower();

// Each way on its own, or nothing where it is not offered.
std::unique_ptr<DisplayPower> MakeX11DisplayPower();
std::unique_ptr<DisplayPower> MakeWlrDisplayPower();
std::unique_ptr<DisplayPower> MakeKwinDisplayPower();
std::unique_ptr<DisplayPower> MakeMutterDisplayPower();
std::unique_ptr<DisplayPower> MakeNoDisplayPower();

}  // namespace kalivue
