// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kalivue {

// A failed step on the page file; the message is the user's, by errno.
class PageFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message for an errno of a page-file step ("Fichier introuvable", ...).
std::string PageFileMessage(int error);

// PageFile: the slide page while it is written. Opening never follows a link.
class PageFile {
 public:
  PageFile() = default;
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;
  ~PageFile();

  void Create(const std::string& path);   // create or empty; throws PageFileError
  void WriteLine(std::string_view line);  // the line then CR LF; throws PageFileError
  void Close();                           // throws PageFileError
  void CloseQuietly() noexcept;           // closes if open, ignores failures
  bool IsOpen() const { return fd_ >= 0; }

 private:
  void Flush();  // throws PageFileError

  int fd_ = -1;
  std::string pending_;           // lines not yet handed to the system
  std::size_t written_ = 0;       // bytes of this page handed to the system
  std::size_t previousSize_ = 0;  // the file's length when opened
};

// The per-user slide page path: $XDG_RUNTIME_DIR/kalivue/page.htm, or
// /tmp/kalivue-<uid>/page.htm. The folder is made 0700 and checked to be
// ours and not a link. Throws PageFileError when it cannot be made safe.
std::string SlidePagePath();

}  // namespace kalivue
