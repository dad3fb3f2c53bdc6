// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/FolderWalk.h"

#include <set>
#include <utility>

#include "base/FolderEntries.h"
#include "show/LivePhotoNames.h"

namespace kalivue {
namespace {

class Walk {
 public:
  Walk(const MaskMatcher& mask, bool recursive, const NameOrder& order, const WalkVisitor& visitor)
      : mask_(mask), recursive_(recursive), order_(order), visitor_(visitor) {}

  void Folder(const std::string& path, const std::string& relative) {
    if (visitor_.Stopped && visitor_.Stopped()) return;
    FolderEntries folder(path);
    // A folder met again (by a link) is not walked twice: a link loop ends.
    if (!folder.IsOpen() || !folder.Id() || !walked_.insert(*folder.Id()).second) return;
    if (visitor_.Entered) visitor_.Entered(path);
    std::vector<std::string> pictures;
    std::vector<std::string> subfolders;
    const int fd = folder.Descriptor();
    while (const dirent* entry = folder.Next()) {
      if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
      if (mask_.Matches(entry->d_name) && IsRegularFile(fd, *entry)) pictures.emplace_back(entry->d_name);
      else if (recursive_ && IsFolder(fd, *entry)) subfolders.emplace_back(entry->d_name);
    }
    // Closed before going down, so a deep tree holds one descriptor at a time.
    folder.Close();
    // Whole folders at a time, in the first listing and in every walk of a
    // change alike: a still that comes or goes takes its clip with it.
    DropLivePhotoClips(pictures);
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
  Walk(mask, recursive, order, visitor).Folder(WithoutTrailingSlashes(root), "");
}

}  // namespace kalivue
