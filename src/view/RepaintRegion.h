// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QRegion>
#include <QString>

class QPainter;

#include "view/Transitions.h"

namespace kalivue {

// The region of a widget to repaint so that `changed` (rectangles in device
// pixels, ordered by their top edge) reaches the screen, in the widget's
// logical pixels at `devicePixelRatio`. It covers every changed pixel in at
// most `mostRects` rectangles; when there are many small ones (a dissolve, a
// ring) it joins near ones, since each rectangle costs the window system a
// request. `exact`, when given, tells whether the region is just the changed
// pixels.
QRegion RepaintRegion(const RevealMask& changed, double devicePixelRatio, int mostRects, bool* exact = nullptr);

// The most rectangles a frame should send on the Qt platform
// `platformName`: a Wayland client whose socket fills up with damage
// requests is cut off by Qt, while an X server takes a dissolve's two
// thousand a frame in its stride.
int MostRepaintRects(const QString& platformName);

// Has `paint` draw `region` (in the painter's coordinates), the painter's
// clip set to each area it is given. Qt blends through a clip of several
// rectangles span by span and hands the spans of each call to its thread
// pool, waking every pooled thread for a few rows; a clip of one rectangle
// is a plain copy. So a region of a few rectangles is painted one rectangle
// at a time, and a scattered one (a dissolve) a band of rows at a time. The
// painter's clip is as it was afterwards.
void PaintEachArea(QPainter& painter, const QRegion& region, const std::function<void(const QRect& area)>& paint);

}  // namespace kalivue
