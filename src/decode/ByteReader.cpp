/*
 * Gives the decoders sequential reads with lookahead, over memory or a file descriptor. Skip and
 * ReadRest are built on Read alone, so they work the same for both sources. The file reader keeps
 * its unread bytes between begin_ and end_ of a fixed buffer, which Fill tops up for Read and
 * Peek. End of file and a read error both set atEnd_, after which the descriptor is not read
 * again.
 */
#include "decode/ByteReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kalivue {

// Reads and discards, so it needs no seeking; on false the remaining bytes have been consumed.
bool ByteReader::Skip(uint64_t n) {
  uint8_t scratch[4096];
  while (n > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(n, sizeof scratch));
    const size_t got = Read(scratch, chunk);
    if (got == 0) return false;
    n -= got;
  }
  return true;
}

void ByteReader::ReadRest(std::vector<uint8_t>* out) {
  uint8_t chunk[64 * 1024];
  for (;;) {
    const size_t got = Read(chunk, sizeof chunk);
    if (got == 0) return;
    out->insert(out->end(), chunk, chunk + got);
  }
}

size_t MemoryReader::Read(void* dst, size_t n) {
  const size_t got = std::min(n, size_ - pos_);
  if (got > 0) std::memcpy(dst, data_ + pos_, got);
  pos_ += got;
  return got;
}

size_t MemoryReader::Peek(const uint8_t** data, size_t n) {
  *data = data_ + pos_;
  return std::min(n, size_ - pos_);
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

int FileReader::OpenRegular(const std::string& path) {
  // O_NONBLOCK so that opening a FIFO that nobody writes returns at once.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  // Checks the opened descriptor, not the path, so the file examined is the one that will be read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// `want` must not exceed the buffer's size. False means the data ended first; what did arrive
// stays available.
bool FileReader::Fill(size_t want) {
  if (end_ - begin_ >= want) return true;
  // Moves the unread bytes to the front to make room behind them.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (!atEnd_ && end_ < want) {
    const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      atEnd_ = true;
      break;
    }
    end_ += static_cast<size_t>(got);
  }
  return end_ - begin_ >= want;
}

size_t FileReader::Read(void* dst, size_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  size_t done = 0;
  while (done < n) {
    if (begin_ == end_) {
      // Large reads go straight to the caller's memory.
      if (n - done >= buffer_.size() && !atEnd_) {
        const ssize_t got = ::read(fd_, out + done, n - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
          atEnd_ = true;
          break;
        }
        done += static_cast<size_t>(got);
        continue;
      }
      Fill(1);
      if (begin_ == end_) break;
    }
    const size_t take = std::min(n - done, end_ - begin_);
    std::memcpy(out + done, buffer_.data() + begin_, take);
    begin_ += take;
    done += take;
  }
  // Counts only bytes handed out, so Position ignores what is buffered or peeked.
  consumed_ += done;
  return done;
}

size_t FileReader::Peek(const uint8_t** data, size_t n) {
  // The pointer handed out is good only until the next Read or Peek, which may move or refill the
  // buffer.
  n = std::min(n, buffer_.size());
  Fill(n);
  *data = buffer_.data() + begin_;
  return std::min(n, end_ - begin_);
}

}  // namespace kalivue
