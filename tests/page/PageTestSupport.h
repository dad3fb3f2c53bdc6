// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "PictureFixtures.h"
#include "TempDir.h"
#include "page/PageWriter.h"

namespace kalivue::testing {

// A writer over a page in a temporary folder, on a 1024 x 768 screen.
struct PageRig {
  TempDir dir;
  bool fullScreen = false;
  ScreenSize screen{1024, 768};
  PictureHolder holder;
  PageWriter writer{holder, dir / "page.htm", [this] { return screen; }, [this] { return fullScreen; }};

  std::string Page() const { return fixtures::ReadFile(writer.PagePath()); }

  // The message WritePage fails with, or "(written)".
  std::string Failure(const std::string& picture, bool transition = false) {
    try {
      writer.WritePage(picture, transition);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "(written)";
  }
};

inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace kalivue::testing
