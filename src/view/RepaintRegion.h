#pragma once

#include <QRegion>

#include "view/Transitions.h"

namespace kalivue {

// The region of a widget to repaint so that `changed` (rectangles in device
// pixels, ordered by their top edge) reaches the screen, in the widget's
// logical pixels at `devicePixelRatio`. It covers every changed pixel; when
// there are many small rectangles (a dissolve, a ring) it joins near ones,
// since each rectangle costs the window system a request.
QRegion RepaintRegion(const RevealMask& changed, double devicePixelRatio);

}  // namespace kalivue
