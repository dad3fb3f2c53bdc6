// SPDX-License-Identifier: GPL-3.0-or-later
#include "SlidePageFixture.h"

#include <fstream>
#include <stdexcept>

#include "page/PageLines.h"

namespace kalivue::test {

// Builds a slide page's text in memory from the fixed pieces in pagelines, with the picture's
// numbers and escaped paths set between them, and writes text to disk for tests. The head, script
// and tail lines go into every page, while the layer and its content need a picture. Without one,
// both the transition flag and the clip have no effect.
std::string SlidePageText(const std::optional<PagePicture>& picture, bool transition,
                          const std::optional<PageClip>& clip) {
  namespace pl = pagelines;
  std::string page;
  auto line = [&page](std::string_view text) {
    page += text;
    page += "\r\n";
  };
  for (std::string_view text : pl::kHead) line(text);
  if (picture && transition) line(pl::kTransition);
  for (std::string_view text : pl::kScript) line(text);
  if (picture) {
    // The layer and the image or video inside it share this one size.
    const std::string w = std::to_string(picture->width), h = std::to_string(picture->height);
    line(std::string(pl::kLayerOpen) + w + std::string(pl::kLayerHeight) + h + std::string(pl::kLayerLeft) +
         std::to_string(picture->left) + std::string(pl::kLayerTop) + std::to_string(picture->top) +
         std::string(pl::kLayerClose));
    if (clip) {
      std::string video = std::string(pl::kVideoOpen) + pl::EscapePicturePath(picture->path);
      // An empty poster leaves the whole attribute out rather than writing an empty one.
      if (!clip->poster.empty()) video += std::string(pl::kVideoPoster) + pl::EscapePicturePath(clip->poster);
      video += std::string(pl::kImageWidth) + w + std::string(pl::kImageHeight) + h + std::string(pl::kVideoAutoplay);
      if (clip->muted) video += pl::kVideoMuted;
      if (clip->loop) video += pl::kVideoLoop;
      line(video + std::string(pl::kVideoClose));
    } else {
      line(std::string(pl::kImageOpen) + pl::EscapePicturePath(picture->path) + std::string(pl::kImageWidth) + w +
           std::string(pl::kImageHeight) + h + std::string(pl::kImageClose));
    }
  }
  for (std::string_view text : pl::kTail) line(text);
  return page;
}

void WriteFile(const std::string& path, const std::string& text) {
  // Binary mode keeps the CR LF endings as they are; text mode on Windows would turn each into CR
  // CR LF.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Flushing before the check brings out errors still held in the buffer, and a failed open shows
  // here too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace kalivue::test
