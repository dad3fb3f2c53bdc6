// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ChunkedInput.h"
#include "PictureFixtures.h"
#include "pictures/ByteInput.h"
#include "pictures/Picture.h"

namespace kalivue::testing {

using fixtures::ChunkedInput;

using Reader = std::function<PictureSize(ByteInput&)>;

// The size a reader gives for whole, 1-byte and 7-byte chunks, which must agree.
inline void ExpectSize(const Reader& read, const std::string& bytes, int width, int height) {
  MemoryInput whole(bytes);
  const PictureSize size = read(whole);
  EXPECT_EQ(size.width, width);
  EXPECT_EQ(size.height, height);
  for (std::size_t chunk : {std::size_t{1}, std::size_t{7}}) {
    ChunkedInput pieces(fixtures::AsBytes(bytes), chunk);
    const PictureSize again = read(pieces);
    EXPECT_EQ(again.width, width) << "chunks of " << chunk;
    EXPECT_EQ(again.height, height) << "chunks of " << chunk;
  }
}

// The message a reader refuses with, the same for every chunking.
inline std::string RefusalOf(const Reader& read, const std::string& bytes) {
  std::string first;
  for (std::size_t chunk : {bytes.size() + 1, std::size_t{1}, std::size_t{7}}) {
    ChunkedInput pieces(fixtures::AsBytes(bytes), chunk);
    std::string message = "(accepted)";
    try {
      read(pieces);
    } catch (const PictureError& e) {
      message = e.what();
    }
    if (first.empty()) first = message;
    EXPECT_EQ(message, first) << "chunks of " << chunk;
  }
  return first;
}

}  // namespace kalivue::testing
