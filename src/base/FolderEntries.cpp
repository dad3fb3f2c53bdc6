// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/FolderEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kalivue {

FolderEntries::FolderEntries(const std::string& path) {
  int fd;
  do {
    // O_DIRECTORY refuses a FIFO or a device before it is opened; O_NONBLOCK
    // has no effect on a folder and keeps it that way whatever comes.
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0) id_ = FolderId{st.st_dev, st.st_ino};
  stream_ = ::fdopendir(fd);
  if (!stream_) ::close(fd);
}

FolderEntries::~FolderEntries() { Close(); }

int FolderEntries::Descriptor() const { return stream_ ? ::dirfd(stream_) : -1; }

const dirent* FolderEntries::Next() { return stream_ ? ::readdir(stream_) : nullptr; }

void FolderEntries::Close() {
  if (stream_) ::closedir(stream_);
  stream_ = nullptr;
}

}  // namespace kalivue
