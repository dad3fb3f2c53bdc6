// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzReader.h"
#include "pictures/Jpeg.h"

// Input ending in 0xD9 (217) comes in chunks of 35 on the second pass: 1 + 217 % 61.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalivue::fuzz::CheckReader([](kalivue::ByteInput& s) { return kalivue::ReadJpegSize(s); }, data, size);
  return 0;
}
