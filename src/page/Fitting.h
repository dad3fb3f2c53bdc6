// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kalivue {

// Where a picture stands on the slide page, in pixels.
struct Placement {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
};

// Fits a pw x ph picture to a sw x sh screen. Bit-exact: r is single
// precision, the products are extended precision, ties go to even.
Placement FitPicture(int pw, int ph, int sw, int sh, bool fullScreen);

}  // namespace kalivue
