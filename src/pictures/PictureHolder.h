// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "pictures/MeasurePicture.h"
#include "pictures/Picture.h"

namespace kalivue {

// IM: keeps the size of the last picture that had one (41 x 33 before any).
// A 0 x 0 picture leaves the size as it was; a failed load changes nothing.
class PictureHolder {
 public:
  void LoadFromFile(const std::string& path);  // throws PictureError
  // As LoadFromFile, from a size measured already.
  void Take(const PictureSize& size);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The day the last picture loaded was taken (or its file last modified).
  DateTaken Taken() const { return taken_; }

 private:
  int width_ = 41;
  int height_ = 33;
  DateTaken taken_;
};

}  // namespace kalivue
