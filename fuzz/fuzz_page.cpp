// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "page/PageLines.h"
#include "page/SlidePage.h"

// The parser must take any bytes; and any file name, escaped as the writer
// does it, must read back as exactly the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const kalivue::SlidePage page = kalivue::ParseSlidePage(bytes);
  if (page.hasPicture && page.source.empty()) __builtin_trap();

  const std::string escaped = kalivue::pagelines::EscapePicturePath(bytes);
  if (escaped.find_first_of("\"\r\n") != std::string::npos) __builtin_trap();
  if (kalivue::pagelines::UnescapePicturePath(escaped) != bytes) __builtin_trap();
  return 0;
}
