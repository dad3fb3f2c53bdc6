// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzReader.h"
#include "pictures/Bmp.h"

// CheckReader calls the lambda twice, on whole and chunked bytes, so it holds no state.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalivue::fuzz::CheckReader([](kalivue::ByteInput& s) { return kalivue::ReadBmpSize(s); }, data, size);
  return 0;
}
