// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstddef>
#include <cstdint>

#include "pictures/ByteInput.h"
#include "pictures/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An odd target size exercises both directions of the resampler.
  kalivue::MemoryInput input(std::span<const unsigned char>(data, size));
  kalivue::DecodeJpeg(input, QSize(97, 61), nullptr);
  return 0;
}
