// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <compare>
#include <optional>
#include <string>

namespace kalivue {

// Which folder a path leads to on disk.
struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FolderId&) const = default;
};

// A folder opened to read its entries, as RegularFile opens a file: without
// ever blocking on what stands at the path (a FIFO or a device is refused
// before it is opened). Owns the open folder and closes it when it goes.
class FolderEntries {
 public:
  // Opens `path` only if it is a folder, retrying when a signal interrupts.
  // Never throws: a failure gives a folder that is not open.
  explicit FolderEntries(const std::string& path);
  FolderEntries(const FolderEntries&) = delete;
  FolderEntries& operator=(const FolderEntries&) = delete;
  ~FolderEntries();

  bool IsOpen() const { return stream_ != nullptr; }
  // Which folder it is; none when that could not be looked at.
  std::optional<FolderId> Id() const { return id_; }
  // For looking at an entry (fstatat) while it is open.
  int Descriptor() const;
  // The next entry ("." and ".." among them), or null at the end.
  const dirent* Next();
  // Closes it before it goes, so a deep walk holds one folder open at a time.
  void Close();

 private:
  DIR* stream_ = nullptr;
  std::optional<FolderId> id_;
};

}  // namespace kalivue
