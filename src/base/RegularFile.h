// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kalivue {

// A regular file opened without ever blocking: a FIFO, a device or a folder
// planted under a picture's or the page's name must not hang the show.
// Owns its descriptor and closes it when it goes.
class RegularFile {
 public:
  // Opens `path` with `flags` (O_NONBLOCK and O_CLOEXEC are added), retrying
  // when a signal interrupts, and keeps it only if it is a regular file.
  // Never throws: a failure gives a file that is not open.
  static RegularFile Open(const std::string& path, int flags, mode_t mode = 0);

  RegularFile() = default;
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  bool IsOpen() const { return fd_ >= 0; }
  // Why the file is not open: the errno of open(2) when OpenFailed(), else
  // that of fstat(2), or EISDIR for a folder and EINVAL for anything else
  // that is not a regular file.
  int Error() const { return error_; }
  // Whether open(2) itself failed, rather than the path opening as
  // something other than a regular file.
  bool OpenFailed() const { return openFailed_; }

  int Descriptor() const { return fd_; }
  // The size when it was opened.
  std::uint64_t Size() const { return size_; }
  // Its modification time when it was opened, in seconds since 1970.
  std::int64_t Modified() const { return modified_; }
  // Reads up to `n` bytes, retrying when a signal interrupts; -1 with errno
  // on an error, 0 at the end.
  ssize_t Read(void* into, std::size_t n) const;
  // Hands the descriptor over to the caller, who then closes it.
  int Release();

 private:
  int fd_ = -1;
  int error_ = 0;
  bool openFailed_ = false;
  std::uint64_t size_ = 0;
  std::int64_t modified_ = 0;
};

}  // namespace kalivue
