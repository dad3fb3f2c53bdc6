/*
 * Hands out bytes from memory or from a file descriptor through Available and Consume, on which
 * the general Skip and Read loops are built; an empty span ends those loops. The file side serves
 * the bytes between pos_ and end_ of its buffer and refills it when they meet. fileOffset_ follows
 * the descriptor, so Skip can first use up the buffer and then seek over the rest.
 */
#include "pictures/ByteSource.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kalivue {

std::size_t ByteSource::Skip(std::size_t n) {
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

std::size_t ByteSource::Read(void* into, std::size_t n) {
  auto* out = static_cast<unsigned char*>(into);
  std::size_t done = 0;
  while (done < n) {
    auto bytes = Available();
    if (bytes.empty()) break;
    std::size_t k = std::min(bytes.size(), n - done);
    std::memcpy(out + done, bytes.data(), k);
    Consume(k);
    done += k;
  }
  return done;
}

std::size_t MemorySource::Skip(std::size_t n) {
  std::size_t k = std::min(n, bytes_.size() - pos_);
  pos_ += k;
  return k;
}

namespace {
// As large as cat's reads, so walking a file costs what reading it does.
constexpr std::size_t kChunk = 128 * 1024;
}  // namespace

FileSource::FileSource(int fd, std::size_t size) : fd_(fd), size_(size) {}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

std::span<const unsigned char> FileSource::Available() {
  if (pos_ == end_ && !atEnd_) {
    if (buffer_.empty()) buffer_.resize(kChunk);
    ssize_t got;
    // A read interrupted by a signal is tried again; otherwise it would pass for the end of the
    // data.
    do {
      got = ::read(fd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    pos_ = 0;
    end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (got <= 0) atEnd_ = true;
    fileOffset_ += end_;
  }
  return {buffer_.data() + pos_, end_ - pos_};
}

std::size_t FileSource::Skip(std::size_t n) {
  std::size_t fromBuffer = std::min(n, end_ - pos_);
  pos_ += fromBuffer;
  std::size_t rest = n - fromBuffer;
  if (rest == 0 || atEnd_) return fromBuffer;
  // lseek would go past the end without complaint, so the recorded size limits the step and the
  // count returned.
  std::size_t left = size_ > fileOffset_ ? size_ - fileOffset_ : 0;
  std::size_t k = std::min(rest, left);
  if (k > 0 && ::lseek(fd_, static_cast<off_t>(k), SEEK_CUR) < 0) {
    atEnd_ = true;
    return fromBuffer;
  }
  fileOffset_ += k;
  return fromBuffer + k;
}

}  // namespace kalivue
