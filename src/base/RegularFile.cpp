// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kalivue {

// Opens a path without waiting, then keeps the descriptor only if fstat shows a regular file; size
// and modification time come from that same look. Failures are stored as an errno value in the
// returned object, which then holds no descriptor. Moving or releasing leaves -1 behind, so one
// owner closes each descriptor.
RegularFile RegularFile::Open(const std::string& path, int flags, mode_t mode) {
  RegularFile file;
  int fd;
  do {
    // O_NONBLOCK: opening a FIFO must not wait for the other end. It has no
    // effect on a regular file, so it can stay set.
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    file.error_ = errno;
    file.openFailed_ = true;
    return file;
  }
  struct stat st {};
  // Looks at the open descriptor rather than the path, so the answer concerns the very file that
  // was opened.
  if (::fstat(fd, &st) != 0) {
    file.error_ = errno;
  } else if (!S_ISREG(st.st_mode)) {
    file.error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  if (file.error_ != 0) {
    ::close(fd);
    return file;
  }
  file.fd_ = fd;
  file.size_ = static_cast<std::uint64_t>(st.st_size);
  file.modified_ = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      openFailed_(other.openFailed_),
      size_(other.size_),
      modified_(other.modified_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    // The old descriptor is closed first, as overwriting it would leak it; the self-assignment
    // test above keeps that from closing the one being moved.
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    openFailed_ = other.openFailed_;
    size_ = other.size_;
    modified_ = other.modified_;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

ssize_t RegularFile::Read(void* into, std::size_t n) const {
  ssize_t got;
  do {
    got = ::read(fd_, into, n);
  } while (got < 0 && errno == EINTR);
  return got;
}

// With fd_ at -1 the destructor closes nothing, and IsOpen() turns false.
int RegularFile::Release() { return std::exchange(fd_, -1); }

}  // namespace kalivue
