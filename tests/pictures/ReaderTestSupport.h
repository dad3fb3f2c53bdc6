#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "pictures/ByteSource.h"
#include "pictures/PictureReaders.h"

namespace kalivue::testing {

// Hands over at most `chunk` bytes at a time, so every boundary a reader can
// meet inside a header or a block chain is met.
class ChunkedSource final : public ByteSource {
 public:
  ChunkedSource(const std::string& bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}
  std::span<const unsigned char> Available() override {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes_.data());
    return {data + pos_, std::min(chunk_, bytes_.size() - pos_)};
  }
  void Consume(std::size_t n) override { pos_ += n; }

 private:
  const std::string& bytes_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

using Reader = std::function<PictureSize(ByteSource&)>;

// The size a reader gives for whole, 1-byte and 7-byte chunks, which must agree.
inline void ExpectSize(const Reader& read, const std::string& bytes, int width, int height) {
  MemorySource whole(bytes);
  const PictureSize size = read(whole);
  EXPECT_EQ(size.width, width);
  EXPECT_EQ(size.height, height);
  for (std::size_t chunk : {std::size_t{1}, std::size_t{7}}) {
    ChunkedSource pieces(bytes, chunk);
    const PictureSize again = read(pieces);
    EXPECT_EQ(again.width, width) << "chunks of " << chunk;
    EXPECT_EQ(again.height, height) << "chunks of " << chunk;
  }
}

// The message a reader refuses with, the same for every chunking.
inline std::string RefusalOf(const Reader& read, const std::string& bytes) {
  std::string first;
  for (std::size_t chunk : {bytes.size() + 1, std::size_t{1}, std::size_t{7}}) {
    ChunkedSource pieces(bytes, chunk);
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
