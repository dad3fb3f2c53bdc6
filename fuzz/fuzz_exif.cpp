// The EXIF orientation reader: any bytes give a value from 1 to 8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "pictures/ExifOrientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int value = static_cast<int>(kalivue::ReadExifOrientation(std::span<const unsigned char>(data, size)));
  if (value < 1 || value > 8) std::abort();
  return 0;
}
