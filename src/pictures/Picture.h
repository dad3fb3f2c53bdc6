#pragma once

#include <stdexcept>

namespace kalivue {

// A picture that could not be read. The message is the one shown to the user.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PictureSize {
  int width = 0;
  int height = 0;
};

}  // namespace kalivue
