// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace kalivue::test {

struct PagePicture {
  std::string path;
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
};

// A clip's line in place of the picture's: the picture's path is the clip.
struct PageClip {
  std::string poster;
  bool muted = false;
  bool loop = false;
};

// A slide page as the writer makes it, line for line, with CR LF endings.
std::string SlidePageText(const std::optional<PagePicture>& picture, bool transition,
                          const std::optional<PageClip>& clip = std::nullopt);

// Writes `text` to `path`, replacing it.
void WriteFile(const std::string& path, const std::string& text);

}  // namespace kalivue::test
