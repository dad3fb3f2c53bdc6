// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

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

// What moves with a slide: a clip is its own slide; a Live Photo's still
// (IMG_1.HEIC beside IMG_1.MOV) and a Motion Photo (an MP4 after a JPEG's
// end) carry a short clip that may play over them.
struct SlideMotion {
  enum class Kind { None, Clip, LivePhoto, MotionPhoto };
  Kind kind = Kind::None;
  // The file that plays: the clip itself, the Live Photo's clip, or the
  // Motion Photo's own file (its clip located again by whoever plays it).
  std::string clip;
  std::int64_t durationMs = -1;  // as its header says; -1 when it does not
  bool operator==(const SlideMotion&) const = default;
};

// What a picture's header says: its size and, when it has it, the day it
// was taken; and for a clip or a picture that carries one, what moves.
struct PictureSize {
  PictureSize() = default;
  PictureSize(int w, int h, DateTaken day = {}) : width(w), height(h), taken(day) {}
  int width = 0;
  int height = 0;
  DateTaken taken;
  SlideMotion motion;
};

}  // namespace kalivue
