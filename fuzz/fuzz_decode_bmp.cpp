// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstddef>
#include <cstdint>

#include "pictures/Bmp.h"
#include "pictures/ByteInput.h"

// Nothing here catches, so an exception that escapes DecodeBmp ends the run as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kalivue::MemoryInput input(std::span<const unsigned char>(data, size));
  kalivue::DecodeBmp(input, QSize(97, 61), nullptr);
  return 0;
}
