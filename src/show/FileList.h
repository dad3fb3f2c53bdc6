// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "base/FolderEntries.h"

namespace kalivue {

// A picture list as the show reads it: paths relative to its folder.
class PictureList {
 public:
  virtual ~PictureList() = default;
  // Lists `directory` from now on.
  virtual void SetDirectory(std::string directory) = 0;
  virtual int Count() = 0;
  // The item at `index` (0 <= index < Count()).
  virtual const std::string& Item(int index) = 0;
};

// FL and FS: the bare names of one folder's regular files that match a mask
// of ";"-separated wildcard sub-masks, in one case-insensitive order.
//
// Names are kept as the file system's bytes, so a name that is not valid
// UTF-8 still opens. The folder is read once, on first use at the latest, and
// again only when the list is pointed at a different folder: files added or
// removed later are not noticed. Entries are only looked at (readdir and
// stat), never opened, so a FIFO named like a picture cannot block us.
class FileList final : public PictureList {
 public:
  explicit FileList(std::string mask, std::string directory = ".");

  const std::string& Directory() const { return directory_; }
  // Reads `directory` afresh unless it is the folder already listed. Two
  // spellings that differ only in letter case count as the same folder when
  // they lead to the same folder on disk (a case-insensitive mount, a link);
  // on a case-sensitive disk Photos and photos are two folders.
  void SetDirectory(std::string directory) override;

  int Count() override;
  // The bare name at `index` (0 <= index < Count()).
  const std::string& Item(int index) override;
  const std::vector<std::string>& Items();

 private:
  void ReadIfNeeded();
  void Read();

  const std::string mask_;
  std::string directory_;
  std::vector<std::string> items_;
  bool read_ = false;
  std::optional<FolderId> listed_;  // the folder read last, if it could be looked at
};

// Whether `name` matches `mask`: "*" any run of characters, "?" one character,
// case-insensitive. Bytes that are not valid UTF-8 count as one character each.
bool MatchesWildcard(const std::string& name, const std::string& mask);

// Whether `name` matches one of the ";"-separated sub-masks of `masks`.
bool MatchesMask(const std::string& name, const std::string& masks);

// A mask parsed once, for listings that test many names.
class MaskMatcher {
 public:
  explicit MaskMatcher(const std::string& masks);
  bool Matches(const std::string& name) const;

 private:
  std::vector<std::u32string> subMasks_;
};

// Whether the entry `entry` of the open folder `folder` is a regular file, or
// a link to one. Only looked at, never opened.
bool IsRegularFile(int folder, const dirent& entry);
// The same for a folder, or a link to one.
bool IsFolder(int folder, const dirent& entry);

// `folder` with a trailing "/", which a root "/" already has.
std::string WithTrailingSlash(std::string folder);
// `folder` without its trailing "/"s, the root "/" kept whole.
std::string WithoutTrailingSlashes(std::string folder);

// The process's current folder with a trailing "/".
std::string WorkingFolder();

}  // namespace kalivue
