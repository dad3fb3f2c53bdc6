// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

#include <QRect>
#include <QString>

class QScreen;

namespace kalivue {

// One screen as the window system describes it.
struct ScreenInfo {
  QString name;               // as the window system spells it: HDMI-1, XWAYLAND1
  QRect geometry;             // logical pixels, in the desktop's coordinates
  double dpr = 1.0;           // device pixels per logical pixel
  QScreen* handle = nullptr;  // null for a screen a test makes up

  // The same screen at the same size and scale.
  bool SameShape(const ScreenInfo& other) const {
    return name == other.name && geometry == other.geometry && dpr == other.dpr;
  }
};

// The screens in the order the window system lists them, and which one is
// its primary.
struct ScreenList {
  std::vector<ScreenInfo> screens;
  int primary = 0;
};

// The screen that a command-line value names: its name, or else its number
// counted from 1 in the list's order. nullopt when it names none.
std::optional<QString> ScreenNamed(const ScreenList& list, const QString& nameOrNumber);

// The show's screen: the one named `chosen` while it is there, else the
// primary (or the first one left). -1 only for an empty list.
int PickScreen(const ScreenList& list, const QString& chosen);

// One line per screen: number, name, size and scale, for --list-screens.
QString ScreenTable(const ScreenList& list);
// The screens on one line, for the message about an unknown one.
QString ScreenNames(const ScreenList& list);
// The screen as the menu shows it: its name and size.
QString ScreenLabel(const ScreenInfo& screen);

}  // namespace kalivue
