// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kalivue {

// The folders a phone may open: the show's first folder and those below it,
// never one outside it, whatever links lead there.
class RemoteFolders {
 public:
  static constexpr int kDeepest = 8;
  static constexpr std::size_t kMostFolders = 2000;

  explicit RemoteFolders(std::string root);

  const std::string& Root() const { return root_; }

  // Relative paths, "" for the root first, a folder before those below it.
  // Hidden folders and links that lead out of the root are left out, and
  // each folder is listed once, whatever links lead to it.
  std::vector<std::string> List() const;

  struct Resolved {
    int status = 200;      // 200, or 400 for a path it never takes, 404 for one that is not a folder in the root
    std::string error;     // French, when refused
    std::string absolute;  // the root and the relative path, when taken
  };
  Resolved Resolve(std::string_view relative) const;

 private:
  std::string root_;
};

}  // namespace kalivue
