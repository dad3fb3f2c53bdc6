// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "pictures/ByteInput.h"

namespace kalivue::gif {

// LZW minimum code sizes above 8 that giflib refuses but browsers decode.
constexpr int kWidestCodeSize = 11;

// Our own LZW decoder for a frame whose minimum code size giflib refuses
// (9 to 11: indexes up to 2047, which no palette holds). Reads the image's
// sub-blocks from `input`, which stands just past the code size byte.
// Every code is checked against the table: damaged data ends the frame.
class WideLzwReader {
 public:
  WideLzwReader(ByteInput* input, int minCodeSize);

  // The next `count` indexes of the frame; false when the data ended or
  // was damaged first (then the rest of `out` is unspecified).
  bool Read(std::uint16_t* out, int count);
  // Passes over what is left of the sub-blocks, through their terminator,
  // so the next block can be read. False when the file ends first.
  bool Finish();

 private:
  static constexpr int kTableSize = 4096;

  int NextCode();  // -1 at the end of the data
  bool NextByte(std::uint8_t* byte);
  void Reset();

  ByteInput* input_;
  std::uint8_t block_[255];
  int blockSize_ = 0;
  int blockPos_ = 0;
  bool terminated_ = false;  // the zero-length sub-block was read
  bool failed_ = false;
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
  int clear_;
  int width_ = 0;
  int next_ = 0;
  int previous_ = -1;
  std::uint16_t prefix_[kTableSize];
  std::uint16_t suffix_[kTableSize];
  std::uint16_t first_[kTableSize];  // the first index of each code's string
  std::uint16_t stack_[kTableSize];
  int stacked_ = 0;
};

}  // namespace kalivue::gif
