#pragma once

#include <stdexcept>
#include <string>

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

// Reads a picture's width and height by the reader its extension chooses,
// without decoding pixels. Throws PictureError.
PictureSize MeasurePicture(const std::string& path);

// IM: keeps the size of the last picture that had one (41 x 33 before any).
// A 0 x 0 picture leaves the size as it was; a failed load changes nothing.
class PictureHolder {
 public:
  void LoadFromFile(const std::string& path);  // throws PictureError
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_ = 41;
  int height_ = 33;
};

}  // namespace kalivue
