// SPDX-License-Identifier: GPL-3.0-or-later
// The Motion Photo locator: never throws, never points outside the file,
// and what it finds starts as an MP4 does.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "pictures/MotionPhoto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalivue::MemoryInput input(std::span<const unsigned char>(data, size));
  const auto clip = kalivue::LocateMotionPhoto(input);
  if (!clip) return 0;
  if (clip->offset > size || clip->length > size - clip->offset || clip->length < 8) __builtin_trap();
  if (std::memcmp(data + clip->offset + 4, "ftyp", 4) != 0) __builtin_trap();
  try {
    kalivue::MeasureEmbeddedClip(input, *clip);
  } catch (const kalivue::PictureError&) {
  }
  return 0;
}
