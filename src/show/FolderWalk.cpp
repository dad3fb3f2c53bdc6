// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <utility>

namespace kalivue {
namespace {

using FolderId = std::pair<dev_t, ino_t>;

class Walk {
 public:
  Walk(const MaskMatcher& mask, bool recursive, const NameOrder& order, const WalkVisitor& visitor)
      : mask_(mask), recursive_(recursive), order_(order), visitor_(visitor) {}

  void Folder(const std::string& path, const std::string& relative) {
    if (visitor_.Stopped && visitor_.Stopped()) return;
    // O_DIRECTORY refuses a FIFO or a device before it is opened.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !walked_.insert({st.st_dev, st.st_ino}).second) {
      close(fd);
      return;
    }
    DIR* folder = fdopendir(fd);
    if (!folder) {
      close(fd);
      return;
    }
    if (visitor_.Entered) visitor_.Entered(path);
    std::vector<std::string> pictures;
    std::vector<std::string> subfolders;
    while (const dirent* entry = readdir(folder)) {
      if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
      if (mask_.Matches(entry->d_name) && IsRegularFile(fd, *entry)) pictures.emplace_back(entry->d_name);
      else if (recursive_ && IsFolder(fd, *entry)) subfolders.emplace_back(entry->d_name);
    }
    // Closed before going down, so a deep tree holds one descriptor at a time.
    closedir(folder);
    order_.Sort(pictures);
    if (!relative.empty())
      for (std::string& name : pictures) name.insert(0, relative);
    if (!pictures.empty() && visitor_.Pictures) visitor_.Pictures(std::move(pictures));
    order_.Sort(subfolders);
    for (const std::string& name : subfolders) Folder(path + "/" + name, relative + name + "/");
  }

 private:
  const MaskMatcher& mask_;
  const bool recursive_;
  const NameOrder& order_;
  const WalkVisitor& visitor_;
  std::set<FolderId> walked_;
};

}  // namespace

void WalkFolder(const std::string& root, const MaskMatcher& mask, bool recursive, const NameOrder& order,
                const WalkVisitor& visitor) {
  std::string start = root;
  while (start.size() > 1 && start.back() == '/') start.pop_back();
  Walk(mask, recursive, order, visitor).Folder(start, "");
}

}  // namespace kalivue
