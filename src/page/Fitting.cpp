// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/Fitting.h"

#include <cmath>

namespace kalivue {

// The ratio is kept in single precision and the products formed in 80-bit
// extended precision, then rounded to nearest with ties to even (lrint in
// the default rounding mode; std::round would send 512.5 to 513). Both
// choices show up as one-pixel differences on real pictures.
Placement FitPicture(int pw, int ph, int sw, int sh, bool fullScreen) {
  Placement p;
  if (pw > sw || ph >= sh || fullScreen) {
    const float r = static_cast<float>(static_cast<long double>(pw) / static_cast<long double>(ph));
    if (r >= 1.0f) {
      p.width = sw;
      p.height = static_cast<int>(std::lrint(static_cast<long double>(sw) / static_cast<long double>(r)));
      if (p.height > sh) {
        p.height = sh;
        p.width = static_cast<int>(std::lrint(static_cast<long double>(sh) * static_cast<long double>(r)));
      }
    } else {
      p.height = sh;
      p.width = static_cast<int>(std::lrint(static_cast<long double>(sh) * static_cast<long double>(r)));
    }
  } else {
    p.width = pw;
    p.height = ph;
  }
  p.left = (sw - p.width) / 2;
  p.top = (sh - p.height) / 2;
  return p;
}

}  // namespace kalivue
