// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "ChunkedInput.h"
#include "pictures/ByteInput.h"
#include "pictures/Picture.h"

namespace kalivue::fuzz {

using fixtures::ChunkedInput;

struct Outcome {
  bool accepted = false;
  PictureSize size;
  std::string message;
  bool operator==(const Outcome& o) const {
    return accepted == o.accepted && size.width == o.size.width && size.height == o.size.height && message == o.message;
  }
};

template <typename Read>
Outcome Run(Read read, ByteInput& source) {
  Outcome outcome;
  try {
    outcome.size = read(source);
    outcome.accepted = true;
  } catch (const PictureError& e) {
    outcome.message = e.what();
  }
  return outcome;
}

// Reads the input whole and in chunks; a reader must not crash, and must not
// give a different answer depending on how its bytes arrive.
template <typename Read>
void CheckReader(Read read, const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  MemoryInput whole(bytes);
  const Outcome expected = Run(read, whole);
  if (expected.accepted && (expected.size.width < 0 || expected.size.height < 0)) __builtin_trap();
  const std::size_t chunk = size > 0 ? 1 + data[size - 1] % 61 : 1;
  ChunkedInput pieces(bytes, chunk);
  if (!(Run(read, pieces) == expected)) __builtin_trap();
}

}  // namespace kalivue::fuzz
