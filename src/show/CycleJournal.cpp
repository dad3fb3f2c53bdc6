// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/CycleJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kalivue {
namespace {

constexpr char kFormat[] = "kalivue shuffle 1";

// One line whatever the bytes: "%", CR and LF are written as %25, %0D, %0A.
std::string Escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '%') out += "%25";
    else if (c == '\n') out += "%0A";
    else if (c == '\r') out += "%0D";
    else out += c;
  }
  return out;
}

std::string Unescaped(const std::string& line) {
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '%' && i + 2 < line.size()) {
      const std::string hex = line.substr(i + 1, 2);
      if (hex == "25") out += '%';
      else if (hex == "0A") out += '\n';
      else if (hex == "0D") out += '\r';
      else out += line.substr(i, 3);  // not written by us: kept as it came
      i += 2;
    } else {
      out += line[i];
    }
  }
  return out;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Cuts off a last line left short by a power cut: this run's next line
// would be glued to it and lost with it.
void DropCutLine(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return;
  char buffer[4096];
  for (off_t end = st.st_size; end > 0;) {
    const off_t from = std::max<off_t>(0, end - static_cast<off_t>(sizeof buffer));
    const ssize_t got = pread(fd, buffer, static_cast<size_t>(end - from), from);
    if (got != end - from) return;
    for (ssize_t i = got; i > 0; --i) {
      if (buffer[i - 1] != '\n') continue;
      // Where it cannot be cut, it is ended: then only that picture is lost.
      if (from + i < st.st_size && ftruncate(fd, from + i) != 0) WriteAll(fd, "\n");
      return;
    }
    end = from;
  }
}

void MakeFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  std::string folder;
  for (size_t at = 1; at != std::string::npos && at <= slash; at = path.find('/', at + 1)) {
    folder = path.substr(0, at);
    mkdir(folder.c_str(), 0700);
  }
}

}  // namespace

CycleJournal::CycleJournal(std::string path, std::string show)
    : path_(std::move(path)), header_(std::string(kFormat) + "\n" + Escaped(show) + "\n") {}

std::unordered_set<std::string> CycleJournal::Read() const {
  std::ifstream in(path_, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  std::unordered_set<std::string> shown;
  if (text.compare(0, header_.size(), header_) != 0) return shown;
  size_t at = header_.size();
  for (;;) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // a line cut short is no line
    if (end > at) shown.insert(Unescaped(text.substr(at, end - at)));
    at = end + 1;
  }
  return shown;
}

void CycleJournal::Begin() {
  MakeFolderOf(path_);
  // A name of its own: two shows of one folder must not write one file.
  std::string temporary = path_ + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return;
  const bool written = WriteAll(fd, header_) && fsync(fd) == 0;
  close(fd);
  if (!written || std::rename(temporary.c_str(), path_.c_str()) != 0) unlink(temporary.c_str());
}

void CycleJournal::Append(const std::string& item) {
  const int fd = open(path_.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  DropCutLine(fd);
  WriteAll(fd, Escaped(item) + "\n");
  close(fd);
}

}  // namespace kalivue
