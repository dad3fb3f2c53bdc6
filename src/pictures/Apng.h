// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <vector>

#include <QSize>

#include "pictures/DecodedPicture.h"
#include "pictures/ExifOrientation.h"
#include "pictures/SrgbConversion.h"

namespace kalivue {

// Whether the chunks among a PNG's first bytes name an animation (an acTL
// chunk before the first IDAT).
bool NamesPngAnimation(std::span<const unsigned char> head);

// An animated PNG played as browsers play it: each frame's data given to
// libpng as a PNG of its own, composited on the canvas with its blend and
// disposal, laid over black, reduced to the target, turned and converted as
// the file says. A null image when the file holds no animation to play (one
// frame, or a canvas above kGifAnimationCanvasLimit pixels): the caller
// shows the still picture then.
DecodedPicture DecodeApng(std::vector<unsigned char> bytes, QSize target, Orientation orientation,
                          const ColourDescription& colours);

}  // namespace kalivue
