// SPDX-License-Identifier: GPL-3.0-or-later
// Our LZW decoder of GIF frames with wide codes: the first byte picks the
// minimum code size (9 to 11), the rest are the image's sub-blocks.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pictures/ByteInput.h"
#include "pictures/GifLzw.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  kalivue::MemoryInput input(std::span<const unsigned char>(data + 1, size - 1));
  kalivue::gif::WideLzwReader reader(&input, 9 + data[0] % 3);
  std::uint16_t row[97];
  while (reader.Read(row, 97)) {
  }
  reader.Finish();
  return 0;
}
