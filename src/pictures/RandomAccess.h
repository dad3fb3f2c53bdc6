// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/ByteInput.h"

namespace kalivue {

// A picture's bytes for a library that seeks: read where they lie when the
// input can seek (a file, bytes in memory), so a size is read without the
// whole file and a decode holds no copy of it; else read whole first, within
// kWholeFileCap (throws PictureError "Fichier image trop volumineux").
class RandomAccess {
 public:
  explicit RandomAccess(ByteInput& input);

  std::uint64_t Size() const { return size_; }
  std::uint64_t Position() const { return position_; }
  // False past the end.
  bool Seek(std::uint64_t position);
  // Up to n bytes at the position, which moves past them. Returns the count.
  std::size_t Read(void* into, std::size_t n);

 private:
  ByteInput& input_;
  bool seekable_ = false;
  std::vector<unsigned char> whole_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
};

}  // namespace kalivue
