// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/GifLzw.h"

namespace kalivue::gif {

WideLzwReader::WideLzwReader(ByteInput* input, int minCodeSize) : input_(input), clear_(1 << minCodeSize) {
  for (int i = 0; i < clear_; ++i) {
    prefix_[i] = 0;
    suffix_[i] = static_cast<std::uint16_t>(i);
    first_[i] = static_cast<std::uint16_t>(i);
  }
  Reset();
}

void WideLzwReader::Reset() {
  width_ = 0;
  for (int size = clear_; size > 0; size >>= 1) ++width_;  // the code size plus one
  next_ = clear_ + 2;
  previous_ = -1;
}

bool WideLzwReader::NextByte(std::uint8_t* byte) {
  while (blockPos_ == blockSize_) {
    if (terminated_ || failed_) return false;
    std::uint8_t length = 0;
    if (!input_->ReadExactly(&length, 1)) {
      failed_ = true;
      return false;
    }
    if (length == 0) {
      terminated_ = true;
      return false;
    }
    if (!input_->ReadExactly(block_, length)) {
      failed_ = true;
      return false;
    }
    blockSize_ = length;
    blockPos_ = 0;
  }
  *byte = block_[blockPos_++];
  return true;
}

int WideLzwReader::NextCode() {
  while (bitCount_ < width_) {
    std::uint8_t byte = 0;
    if (!NextByte(&byte)) return -1;
    bits_ |= static_cast<std::uint32_t>(byte) << bitCount_;
    bitCount_ += 8;
  }
  const int code = static_cast<int>(bits_ & ((1u << width_) - 1));
  bits_ >>= width_;
  bitCount_ -= width_;
  return code;
}

bool WideLzwReader::Read(std::uint16_t* out, int count) {
  int done = 0;
  while (done < count) {
    if (stacked_ > 0) {
      out[done++] = stack_[--stacked_];
      continue;
    }
    const int code = NextCode();
    if (code < 0 || code == clear_ + 1) return false;  // the data or the image ended
    if (code == clear_) {
      Reset();
      continue;
    }
    int walk = code;
    if (previous_ < 0) {
      if (code >= clear_) return false;  // the first code after a clear is a literal
    } else if (code > next_ || (code == next_ && next_ >= kTableSize)) {
      return false;  // a code not yet defined
    } else {
      // The new entry: the previous string and the first index of this one
      // (of the previous one, when this code is the entry being made).
      const std::uint16_t first = code == next_ ? first_[previous_] : first_[code];
      if (next_ < kTableSize) {
        prefix_[next_] = static_cast<std::uint16_t>(previous_);
        suffix_[next_] = first;
        first_[next_] = first_[previous_];
        ++next_;
        if (next_ == 1 << width_ && width_ < 12) ++width_;
      }
    }
    previous_ = code;
    // The string of `walk`, last index first; a chain is never longer than
    // the table.
    while (walk >= clear_ && stacked_ < kTableSize) {
      stack_[stacked_++] = suffix_[walk];
      walk = prefix_[walk];
    }
    if (stacked_ == kTableSize) return false;
    stack_[stacked_++] = static_cast<std::uint16_t>(walk);
  }
  return true;
}

bool WideLzwReader::Finish() {
  std::uint8_t byte = 0;
  while (NextByte(&byte)) {
    blockPos_ = blockSize_;
  }
  return terminated_;
}

}  // namespace kalivue::gif
