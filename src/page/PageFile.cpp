// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/PageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/RegularFile.h"

namespace kalivue {

std::string PageFileMessage(int error) {
  switch (error) {
    case ENOENT: return "Fichier introuvable";
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL: return "Nom de fichier incorrect";
    case EMFILE:
    case ENFILE: return "Trop de fichiers ouverts";
    case EACCES:
    case EPERM:
    case EROFS:
    // The page is opened without following links: a link at its path is
    // refused as a file we may not write, and so is a folder.
    case ELOOP:
    case EISDIR: return "Accès au fichier refusé";
    case ENOSPC:
    case EDQUOT: return "Disque plein";
    default: return "Erreur E/S " + std::to_string(error);
  }
}

namespace {

[[noreturn]] void Fail(int error) { throw PageFileError(PageFileMessage(error)); }

// Lines are gathered and written in one go at Close (or when a long path
// fills the buffer), as a buffered text file does: one system call per page.
constexpr std::size_t kFlushAt = 8192;

}  // namespace

PageFile::~PageFile() { CloseQuietly(); }

// The page is written over the previous one and then cut to its length,
// rather than emptied first: on ext4, a file truncated to zero and written
// again is flushed to disk at close, which costs milliseconds per slide.
// The bytes on disk after Close are the same.
void PageFile::Create(const std::string& path) {
  CloseQuietly();
  RegularFile file = RegularFile::Open(path, O_WRONLY | O_CREAT | O_NOFOLLOW, 0600);
  // Something that opened but is not a regular file is not ours to write.
  if (!file.IsOpen()) Fail(file.OpenFailed() ? file.Error() : EACCES);
  previousSize_ = static_cast<std::size_t>(file.Size());
  fd_ = file.Release();
  pending_.clear();
  written_ = 0;
}

void PageFile::WriteLine(std::string_view line) {
  if (fd_ < 0) Fail(EBADF);
  pending_.append(line);
  pending_.append("\r\n");
  if (pending_.size() >= kFlushAt) Flush();
}

void PageFile::Flush() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n =
        ::pwrite(fd_, pending_.data() + done, pending_.size() - done, static_cast<off_t>(written_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      // Leave only what was written of this page, as emptying first would.
      written_ += done;
      pending_.clear();
      if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
        // the first failure is the one reported
      }
      Fail(error);
    }
    done += static_cast<std::size_t>(n);
  }
  written_ += done;
  pending_.clear();
}

void PageFile::Close() {
  if (fd_ < 0) return;
  Flush();
  if (previousSize_ > written_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) Fail(errno);
}

void PageFile::CloseQuietly() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pending_.clear();
}

namespace {

std::string PageFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Relative values are to be ignored, as an unset variable.
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/kalivue";
  return "/tmp/kalivue-" + std::to_string(::geteuid());
}

}  // namespace

std::string SlidePagePath() {
  const std::string folder = PageFolder();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) Fail(errno);
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) Fail(errno);
  // Another user could have made the folder first, or planted a link: refuse
  // a folder we do not own alone.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) Fail(EACCES);
  return folder + "/page.htm";
}

}  // namespace kalivue
