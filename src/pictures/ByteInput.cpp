// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/ByteInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace kalivue {

// The general way, walking every chunk; inputs that can jump override it.
std::size_t ByteInput::Skip(std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    auto bytes = Available();
    if (bytes.empty()) break;
    std::size_t k = std::min(bytes.size(), n - done);
    Consume(k);
    done += k;
  }
  return done;
}

std::size_t ByteInput::Read(void* into, std::size_t n) {
  auto* out = static_cast<unsigned char*>(into);
  std::size_t done = 0;
  while (done < n) {
    auto bytes = Available();
    // An empty span is the end of the data; without this exit the loop would never finish.
    if (bytes.empty()) break;
    std::size_t k = std::min(bytes.size(), n - done);
    // The copy must come before Consume, after which the span is no longer valid.
    std::memcpy(out + done, bytes.data(), k);
    Consume(k);
    done += k;
  }
  return done;
}

// Cuts a 64-bit distance into steps that fit size_t; the first short step means the data ended.
bool ByteInput::SkipExactly(std::uint64_t n) {
  while (n > 0) {
    const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::size_t>::max() / 2));
    if (Skip(step) != step) return false;
    n -= step;
  }
  return true;
}

std::size_t MemoryInput::Skip(std::size_t n) {
  std::size_t k = std::min(n, bytes_.size() - pos_);
  pos_ += k;
  return k;
}

// Leaves pos_ alone, so random reads do not disturb the forward walk.
std::size_t MemoryInput::ReadAt(std::uint64_t offset, void* into, std::size_t n) {
  // libheif asks for 0 bytes into no buffer at all.
  if (n == 0 || offset >= bytes_.size()) return 0;
  const std::size_t k = std::min<std::uint64_t>(n, bytes_.size() - offset);
  std::memcpy(into, bytes_.data() + offset, k);
  return k;
}

namespace {
// As large as cat's reads, so walking a file costs what reading it does.
constexpr std::size_t kChunk = 128 * 1024;
}  // namespace

std::optional<FileInput> FileInput::Open(const std::string& path) {
  RegularFile file = RegularFile::Open(path, O_RDONLY);
  if (!file.IsOpen()) return std::nullopt;
  return FileInput(std::move(file));
}

std::span<const unsigned char> FileInput::Available() {
  if (pos_ == end_ && !atEnd_) {
    if (buffer_.empty()) buffer_.resize(kChunk);
    // Refills only once the buffer is used up. An error and the end of the file both leave it
    // empty and set atEnd_, after which no further read is tried.
    const ssize_t got = file_.Read(buffer_.data(), buffer_.size());
    pos_ = 0;
    end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (got <= 0) atEnd_ = true;
    // Follows the descriptor's own position, which runs ahead of the reader by the end_ - pos_
    // bytes still buffered.
    fileOffset_ += end_;
  }
  return {buffer_.data() + pos_, end_ - pos_};
}

std::size_t FileInput::ReadAt(std::uint64_t offset, void* into, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    // pread does not move the descriptor's position, on which Available and Skip depend.
    const ssize_t got = ::pread(file_.Descriptor(), static_cast<unsigned char*>(into) + done, n - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t FileInput::Skip(std::size_t n) {
  std::size_t fromBuffer = std::min(n, end_ - pos_);
  pos_ += fromBuffer;
  std::size_t rest = n - fromBuffer;
  if (rest == 0 || atEnd_) return fromBuffer;
  const std::uint64_t size = file_.Size();
  // Seeking past the end of a file succeeds, so the distance is capped here to keep the returned
  // count true: at offset 131072 of 200000 bytes, at most 68928 remain.
  const std::uint64_t left = size > fileOffset_ ? size - fileOffset_ : 0;
  const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(rest, left));
  // Reached only with the buffer used up, so seeking from the current position starts at the
  // reader's place and the next Available refills from the new one.
  if (k > 0 && ::lseek(file_.Descriptor(), static_cast<off_t>(k), SEEK_CUR) < 0) {
    atEnd_ = true;
    return fromBuffer;
  }
  fileOffset_ += k;
  return fromBuffer + k;
}

}  // namespace kalivue
