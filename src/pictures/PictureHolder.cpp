// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/PictureHolder.h"

namespace kalivue {

// Keeps the last usable size and the day; measuring ends before Take runs, so a throw changes no
// field.
void PictureHolder::LoadFromFile(const std::string& path) { Take(MeasurePicture(path)); }

void PictureHolder::Take(const PictureSize& size) {
  taken_ = size.taken;
  if (size.width > 0 && size.height > 0) {
    width_ = size.width;
    height_ = size.height;
  }
}

}  // namespace kalivue
