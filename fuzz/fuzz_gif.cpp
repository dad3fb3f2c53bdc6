// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzReader.h"
#include "pictures/Gif.h"

// A PictureError counts as an answer too: both passes must fail with the same message.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalivue::fuzz::CheckReader([](kalivue::ByteInput& s) { return kalivue::ReadGifSize(s); }, data, size);
  return 0;
}
