// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder of one row of the format table, named at build time.
#include <cstddef>
#include <cstdint>

#include "pictures/ByteInput.h"
#include "pictures/PictureFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kalivue::PictureFormat* const format = kalivue::FormatNamed(KALIVUE_FUZZ_FORMAT);
  if (format == nullptr) __builtin_trap();
  kalivue::MemoryInput input(std::span<const unsigned char>(data, size));
  try {
    // An odd target size exercises both directions of the resampler.
    const kalivue::DecodedPicture picture = format->decode(input, QSize(97, 61), nullptr);
    if (!picture.image.isNull() && picture.image.size() != QSize(97, 61)) __builtin_trap();
    if (picture.animation) {
      int delay = 0;
      bool wrapped = false;
      for (int i = 0; i < 3; ++i) picture.animation->NextFrame(&delay, &wrapped);
    }
  } catch (const kalivue::PictureError&) {
  }
  return 0;
}
