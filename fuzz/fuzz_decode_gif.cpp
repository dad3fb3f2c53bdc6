// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/Gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kalivue::DecodedPicture picture =
      kalivue::DecodeGif(std::vector<unsigned char>(data, data + size), QSize(97, 61), nullptr);
  if (picture.animation) {
    // Past the wrap, so that restarting is covered too.
    for (int i = 0; i < 12; ++i) picture.animation->NextFrame(nullptr, nullptr);
  }
  return 0;
}
