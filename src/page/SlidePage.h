// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "base/Delays.h"
#include "page/Fitting.h"
#include "page/PageLines.h"

namespace kalivue {

// What a slide page says, as the page view needs it.
struct SlidePage {
  bool hasPicture = false;
  bool transition = false;                         // the page-enter line is present
  bool blend = false;                              // and it asks for the cross-fade
  int reveal = pagelines::kRandomReveal;           // else the reveal it asks for, 0 to 22, or any at random
  int transitionSeconds = kDefaultTransitionTime;  // how long the transition lasts
  Placement placement;                             // the layer's width, height, left and top
  std::string source;                              // the picture's path, exactly the file system's bytes
  std::string caption;                             // UTF-8; empty without one
  // A clip's page: `source` is the clip; with a poster, the still shown
  // before and after the clip plays once (a Live Photo, a Motion Photo).
  bool clip = false;
  std::string poster;
  bool muted = false;
  bool loop = false;
};

// Reads back what WritePage wrote. A page without a picture, or one that
// does not parse, gives hasPicture false.
SlidePage ParseSlidePage(std::string_view bytes);

}  // namespace kalivue
