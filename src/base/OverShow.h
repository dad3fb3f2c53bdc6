// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>

class QAction;
class QDialog;
class QMenu;
class QWidget;

namespace kalivue {

// Where the show's boxes and bar live. On X11 each is a window of its own,
// placed by screen coordinates and kept above the show. On Wayland a window
// can neither place itself nor stay above a full-screen one, so there each
// becomes a child widget of the show screen, placed in its coordinates.
bool WindowsPlaceThemselves();

// The area `widget` is placed in: the show screen it is part of, in that
// screen's coordinates; or else `showScreen`, the show's screen in the
// desktop's coordinates as the show told the piece; or else the screen the
// window is on.
QRect ShowArea(const QWidget& widget, const QRect& showScreen = QRect());

enum class OverShowPlace {
  Kept,     // where the dialog put itself, by screen coordinates
  Centred,  // centred on the show, whatever size the dialog takes
};

// Runs `dialog` modally above `show` and returns its result. Where windows
// cannot place themselves, the dialog first becomes a child of `show`, and
// input to the rest of the show is held back until the dialog closes.
int ExecOverShow(QDialog& dialog, QWidget* show, OverShowPlace place = OverShowPlace::Kept);

// Opens `menu` at `at`, in `show`'s coordinates, until an item is picked or the menu is
// dismissed, and returns the item picked, or null. Where windows cannot
// place themselves the menu is a child of `show`, and a press beside it
// closes it.
QAction* ExecMenuOverShow(QMenu& menu, QWidget* show, QPoint at);

}  // namespace kalivue
