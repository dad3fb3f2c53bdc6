// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

namespace kalivue {

// A picture that could not be read. The message is the one shown to the user.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A calendar day; year 0 when not known.
struct DateTaken {
  int year = 0;
  int month = 0;
  int day = 0;
  bool Known() const { return year != 0; }
};

// What a picture's header says: its size and, when it has it, the day it
// was taken.
struct PictureSize {
  PictureSize() = default;
  PictureSize(int w, int h, DateTaken day = {}) : width(w), height(h), taken(day) {}
  int width = 0;
  int height = 0;
  DateTaken taken;
};

}  // namespace kalivue
