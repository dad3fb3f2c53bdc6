// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/FileList.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include <QChar>
#include <QString>

#include "base/FolderEntries.h"
#include "show/LivePhotoNames.h"
#include "show/NameOrder.h"

namespace kalivue {
namespace {

// A bad byte becomes a lone surrogate of its own (as Python's
// "surrogateescape" does): it matches "?" and itself, and nothing else.
constexpr char32_t kBadByteBase = 0xDC00;

std::u32string DecodeUtf8Leniently(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    // Continuation bytes, the lead's payload bits, the smallest code point
    // that needs this many bytes (anything smaller is an overlong form).
    int extra = -1;
    char32_t cp = 0;
    char32_t min = 0;
    if (lead < 0x80) {
      extra = 0;
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
      min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
      min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
      min = 0x10000;
    }
    bool ok = extra >= 0 && i + extra < bytes.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (next & 0x3F);
    }
    if (ok && extra > 0 && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(kBadByteBase + lead);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

char32_t Fold(char32_t c) { return QChar::toCaseFolded(c); }

// `mask` is already case-folded.
bool MatchFolded(const std::u32string& name, const std::u32string& mask) {
  // Greedy with one backtrack point: the classic linear-space wildcard match.
  size_t n = 0, m = 0;
  size_t starMask = std::u32string::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == U'*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == U'?' || mask[m] == Fold(name[n]))) {
      ++m, ++n;
    } else if (starMask != std::u32string::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == U'*') ++m;
  return m == mask.size();
}

std::u32string FoldedMask(std::string_view mask) {
  std::u32string folded = DecodeUtf8Leniently(mask);
  for (char32_t& c : folded) c = Fold(c);
  return folded;
}

// The non-empty sub-masks of `masks`, decoded and case-folded once.
std::vector<std::u32string> SubMasks(const std::string& masks) {
  std::vector<std::u32string> subs;
  size_t start = 0;
  for (;;) {
    const size_t end = masks.find(';', start);
    const std::string_view sub =
        std::string_view(masks).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!sub.empty()) subs.push_back(FoldedMask(sub));
    if (end == std::string::npos) return subs;
    start = end + 1;
  }
}

bool MatchesAny(const std::string& name, const std::vector<std::u32string>& subMasks) {
  const std::u32string decoded = DecodeUtf8Leniently(name);
  return std::any_of(subMasks.begin(), subMasks.end(),
                     [&](const std::u32string& sub) { return MatchFolded(decoded, sub); });
}

// Whether the entry is of the kind `type` (DT_REG, DT_DIR) names, `mode`
// (S_IFREG, S_IFDIR) once a link is followed; a dangling link or a loop
// fails and is left out.
bool EntryIs(int folder, const dirent& entry, unsigned char type, mode_t mode) {
  if (entry.d_type == type) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat st {};
  return fstatat(folder, entry.d_name, &st, 0) == 0 && (st.st_mode & S_IFMT) == mode;
}

}  // namespace

bool IsRegularFile(int folder, const dirent& entry) { return EntryIs(folder, entry, DT_REG, S_IFREG); }

bool IsFolder(int folder, const dirent& entry) { return EntryIs(folder, entry, DT_DIR, S_IFDIR); }

namespace {

// Whether two paths differ at most in the case of their letters, whatever
// the script.
bool SamePathIgnoringCase(const std::string& a, const std::string& b) {
  return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool MatchesWildcard(const std::string& name, const std::string& mask) {
  return MatchFolded(DecodeUtf8Leniently(name), FoldedMask(mask));
}

bool MatchesMask(const std::string& name, const std::string& masks) { return MatchesAny(name, SubMasks(masks)); }

MaskMatcher::MaskMatcher(const std::string& masks) : subMasks_(SubMasks(masks)) {}

bool MaskMatcher::Matches(const std::string& name) const { return MatchesAny(name, subMasks_); }

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string WithoutTrailingSlashes(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string WorkingFolder() {
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return "./";  // the folder we were started in has gone
  std::string folder(cwd);
  std::free(cwd);
  return WithTrailingSlash(std::move(folder));
}

FileList::FileList(std::string mask, std::string directory)
    : mask_(std::move(mask)), directory_(std::move(directory)) {}

void FileList::SetDirectory(std::string directory) {
  const std::string now = WithoutTrailingSlashes(directory_);
  const std::string wanted = WithoutTrailingSlashes(directory);
  if (now == wanted) return;
  if (read_ && listed_ && SamePathIgnoringCase(now, wanted)) {
    struct stat st {};
    if (stat(wanted.c_str(), &st) == 0 && FolderId{st.st_dev, st.st_ino} == *listed_) return;
  }
  directory_ = std::move(directory);
  Read();
}

int FileList::Count() {
  ReadIfNeeded();
  return static_cast<int>(items_.size());
}

const std::string& FileList::Item(int index) {
  ReadIfNeeded();
  return items_.at(static_cast<size_t>(index));
}

const std::vector<std::string>& FileList::Items() {
  ReadIfNeeded();
  return items_;
}

void FileList::ReadIfNeeded() {
  if (!read_) Read();
}

void FileList::Read() {
  items_.clear();
  read_ = true;
  FolderEntries folder(directory_);
  listed_ = folder.Id();
  if (!folder.IsOpen()) return;  // missing or unreadable: an empty list
  const MaskMatcher mask(mask_);
  while (const dirent* entry = folder.Next()) {
    if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
    if (!mask.Matches(entry->d_name)) continue;
    if (IsRegularFile(folder.Descriptor(), *entry)) items_.emplace_back(entry->d_name);
  }
  DropLivePhotoClips(items_);
  NameOrder().Sort(items_);
}

}  // namespace kalivue
