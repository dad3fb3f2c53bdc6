// SPDX-License-Identifier: GPL-3.0-or-later
// The header reader of one row of the clip table, named at build time: it
// must not crash, and must give the same answer whatever chunks its bytes
// come in.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "pictures/ClipFormat.h"

namespace {

// Hands over a few bytes at a time and reads anywhere, as a file does.
class SeekableChunks final : public kalivue::ByteInput {
 public:
  SeekableChunks(std::span<const unsigned char> bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}
  std::span<const unsigned char> Available() override {
    return bytes_.subspan(pos_, std::min(chunk_, bytes_.size() - pos_));
  }
  void Consume(std::size_t n) override { pos_ += n; }
  std::optional<std::uint64_t> SeekableSize() override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t n) override {
    if (offset >= bytes_.size()) return 0;
    n = std::min<std::size_t>(n, bytes_.size() - offset);
    std::memcpy(into, bytes_.data() + offset, n);
    return n;
  }

 private:
  std::span<const unsigned char> bytes_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

std::string Outcome(const kalivue::ClipFormat& format, kalivue::ByteInput& input) {
  try {
    const kalivue::ClipHeader header = format.readHeader(input);
    if (header.width <= 0 || header.height <= 0 || header.durationMs < -1) __builtin_trap();
    return std::to_string(header.width) + "x" + std::to_string(header.height) + " " + std::to_string(header.rotation) +
           " " + std::to_string(header.durationMs);
  } catch (const kalivue::PictureError& e) {
    return e.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kalivue::ClipFormat* const format = [] {
    for (const kalivue::ClipFormat& row : kalivue::ClipFormats()) {
      if (row.name == KALIVUE_FUZZ_CLIP) return &row;
    }
    __builtin_trap();
  }();
  const std::span<const unsigned char> bytes(data, size);
  kalivue::MemoryInput whole(bytes);
  SeekableChunks pieces(bytes, size > 0 ? 1 + data[size - 1] % 61 : 1);
  if (Outcome(*format, whole) != Outcome(*format, pieces)) __builtin_trap();
  return 0;
}
