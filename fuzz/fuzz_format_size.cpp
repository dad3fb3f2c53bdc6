// SPDX-License-Identifier: GPL-3.0-or-later
// The header reader of one row of the format table, named at build time.
#include "FuzzReader.h"
#include "pictures/PictureFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kalivue::PictureFormat* const format = kalivue::FormatNamed(KALIVUE_FUZZ_FORMAT);
  if (format == nullptr) __builtin_trap();
  kalivue::fuzz::CheckReader([](kalivue::ByteInput& s) { return format->uprightSize(s); }, data, size);
  return 0;
}
