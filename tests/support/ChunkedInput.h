// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "pictures/ByteInput.h"

namespace kalivue::fixtures {

// Hands over at most `chunk` bytes at a time, so every boundary a reader can
// meet inside a header or a block chain is met (tests and fuzzers).
class ChunkedInput final : public ByteInput {
 public:
  ChunkedInput(std::span<const unsigned char> bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}
  std::span<const unsigned char> Available() override {
    return bytes_.subspan(pos_, std::min(chunk_, bytes_.size() - pos_));
  }
  void Consume(std::size_t n) override { pos_ += n; }

 private:
  std::span<const unsigned char> bytes_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

}  // namespace kalivue::fixtures
