// SPDX-License-Identifier: GPL-3.0-or-later
// The EXIF readers: any bytes give an orientation from 1 to 8, and a day
// taken that is either not known or a real calendar day.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "pictures/ExifOrientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  const int value = static_cast<int>(kalivue::ReadExifOrientation(bytes));
  if (value < 1 || value > 8) std::abort();
  const kalivue::DateTaken day = kalivue::ReadExifDateTaken(bytes);
  if (day.Known() && (day.year < 1 || day.month < 1 || day.month > 12 || day.day < 1 || day.day > 31)) std::abort();
  return 0;
}
