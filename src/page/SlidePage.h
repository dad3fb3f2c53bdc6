#pragma once

#include <string>
#include <string_view>

#include "page/Fitting.h"

namespace kalivue {

// What a slide page says, as the page view needs it.
struct SlidePage {
  bool hasPicture = false;
  bool transition = false;  // the page-enter line is present
  Placement placement;      // the layer's width, height, left and top
  std::string source;       // the picture's path, exactly the file system's bytes
};

// Reads back what WritePage wrote. A page without a picture, or one that
// does not parse, gives hasPicture false.
SlidePage ParseSlidePage(std::string_view bytes);

}  // namespace kalivue
