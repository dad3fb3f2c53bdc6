// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/RandomAccess.h"

#include <algorithm>
#include <cstring>

#include "pictures/PictureLimits.h"

namespace kalivue {

// Reads straight from an input that reports a seekable size, or else from a full copy in memory.
// Reads stop at the size, and the position moves only by what was delivered, so a short read can
// be continued.
RandomAccess::RandomAccess(ByteInput& input) : input_(input) {
  if (const auto size = input.SeekableSize()) {
    seekable_ = true;
    size_ = *size;
  } else {
    whole_ = ReadWholeFile(input);
    size_ = whole_.size();
  }
}

bool RandomAccess::Seek(std::uint64_t position) {
  // The end itself is a valid position; reading there gives 0 bytes.
  if (position > size_) return false;
  position_ = position;
  return true;
}

std::size_t RandomAccess::Read(void* into, std::size_t n) {
  if (n == 0 || position_ >= size_) return 0;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - position_));
  std::size_t got = 0;
  if (seekable_) {
    got = input_.ReadAt(position_, into, wanted);
  } else {
    std::memcpy(into, whole_.data() + position_, wanted);
    got = wanted;
  }
  position_ += got;
  return got;
}

}  // namespace kalivue
