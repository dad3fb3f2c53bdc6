// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pictures/RandomAccess.h"

namespace kalivue {

// libheif decodes a grid or an overlay on the canvas its own data gives,
// whatever size the picture's "ispe" claims, and allocates that canvas
// before any tile. This reads, from the container's boxes, the canvas of
// every grid and overlay the primary picture is drawn from (its tiles, its
// alpha plane, and theirs), and checks each against the pixel budget.
// Throws PictureError "Image trop grande (W x H)" past it, and `badFile` for
// boxes it cannot follow (a derived picture without its data, more tiles than
// pixels, a picture drawn from itself). Leaves `bytes` where they were.
void CheckHeifCanvases(RandomAccess& bytes, const char* badFile);

}  // namespace kalivue
