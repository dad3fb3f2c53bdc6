// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteFolders.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

namespace kalivue {
namespace {

namespace fs = std::filesystem;

// True when the root's components are all used up as a prefix of the other path. With the root
// /photos, /photos and /photos/a are inside but /photos2 is not, since whole components are
// compared. Both paths must already be canonical, or a link or ".." would mislead it.
bool Inside(const fs::path& canonical, const fs::path& canonicalRoot) {
  return std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), canonical.begin(), canonical.end()).first ==
         canonicalRoot.end();
}

// Empty parts are kept: "a//b" gives "a", "", "b" and "a/" gives "a", "". Resolve counts on this
// to refuse doubled and trailing slashes. The parts are views into `path`, which must outlive
// them.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

// A folder before those below it, even when a sibling's name has a byte
// below '/' ("a", "a/b", "a b").
bool TreeLess(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return a.empty() && !b.empty();
  // Plain string order would put "a b" between "a" and "a/b", since a space sorts before '/'. By
  // components, "a" is compared with "a b" and the shorter comes first.
  const auto left = Components(a), right = Components(b);
  return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

}  // namespace

// Trailing slashes go, as paths are joined with one below; "/" alone is kept, or the root would
// become empty.
RemoteFolders::RemoteFolders(std::string root) : root_(std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::vector<std::string> RemoteFolders::List() const {
  std::error_code error;
  const fs::path canonicalRoot = fs::canonical(root_, error);
  std::vector<std::string> folders{""};
  if (error) return folders;

  // Breadth first, so that the bound keeps the folders nearest the root.
  struct Pending {
    std::string relative;
    int depth;
  };
  std::deque<Pending> pending{{"", 0}};
  // Canonical paths already listed. Starting with the root's own, it ends the walk on links that
  // loop back.
  std::set<fs::path> seen{canonicalRoot};
  while (!pending.empty() && folders.size() < kMostFolders) {
    const Pending folder = std::move(pending.front());
    pending.pop_front();
    // The root has depth 0, so a folder at depth kDeepest is listed but not opened.
    if (folder.depth >= kDeepest) continue;
    const fs::path here = folder.relative.empty() ? fs::path(root_) : fs::path(root_) / folder.relative;
    std::vector<std::string> names;
    // An unreadable folder, or an error partway, ends this loop without throwing; the names read
    // so far are kept and the walk goes on.
    for (fs::directory_iterator it(here, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (name.empty() || name[0] == '.') continue;
      std::error_code statError;
      if (!it->is_directory(statError)) continue;  // follows links
      names.push_back(name);
    }
    error.clear();
    // Sorted before the bound and the duplicate test apply, so which siblings are kept does not
    // depend on the disk's order.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (folders.size() >= kMostFolders) break;
      const std::string relative = folder.relative.empty() ? name : folder.relative + "/" + name;
      std::error_code canonicalError;
      const fs::path canonical = fs::canonical(fs::path(root_) / relative, canonicalError);
      // The insertion is tested last, so a folder outside the root is never recorded. The first
      // path to reach a folder wins: with a link "a" to "z/real", "a" is listed and "z/real" is
      // not.
      if (canonicalError || !Inside(canonical, canonicalRoot) || !seen.insert(canonical).second) continue;
      folders.push_back(relative);
      pending.push_back({relative, folder.depth + 1});
    }
  }
  std::sort(folders.begin(), folders.end(), TreeLess);
  return folders;
}

RemoteFolders::Resolved RemoteFolders::Resolve(std::string_view relative) const {
  if (relative.find('\0') != std::string_view::npos) return {400, "chemin invalide", {}};
  if (!relative.empty() && relative.front() == '/') return {400, "chemin absolu refusé", {}};
  if (!relative.empty())
    for (const std::string_view part : Components(relative)) {
      if (part.empty()) return {400, "chemin invalide", {}};
      // "." and "..", and the hidden folders the list leaves out.
      if (part.front() == '.') return {400, "chemin refusé", {}};
    }

  const std::string absolute = relative.empty() ? root_ : root_ + "/" + std::string(relative);
  std::error_code error;
  // Resolved afresh at each call, since the root may have gone or moved since the start.
  const fs::path canonicalRoot = fs::canonical(root_, error);
  if (error) return {404, "dossier de départ introuvable", {}};
  const fs::path canonical = fs::canonical(absolute, error);
  if (error || !fs::is_directory(canonical, error) || error) return {404, "dossier introuvable", {}};
  // The same answer as for a missing folder, so the phone cannot tell that something exists there.
  if (!Inside(canonical, canonicalRoot)) return {404, "dossier introuvable", {}};
  // The joined path is returned, not the canonical one, so links in it stay as the phone named
  // them.
  return {200, {}, absolute};
}

}  // namespace kalivue
