// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/SlidePage.h"

#include <charconv>
#include <optional>
#include <vector>

#include "page/Caption.h"
#include "page/PageLines.h"

namespace kalivue {

namespace {

// Reads the text of a slide page back into a SlidePage. The bytes are cut into lines, and
// ParseSlidePage goes down them, taking page-enter settings until the first layer line; the line
// right after that must be a picture or a clip, and the next may be the caption. The line parsers
// eat the expected text piece by piece off the front of a view, so one stray byte in a layer,
// picture or clip line makes it fail. The lines are views into the caller's bytes; what the page
// keeps is copied into its own strings.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

// Takes `expected` off the front of `text`.
bool Take(std::string_view& text, std::string_view expected) {
  // On a mismatch the view is left as it was, which lets a caller try an optional or alternative
  // piece at the same spot.
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

// A decimal number as the writer puts it: an optional "-" and digits.
bool TakeNumber(std::string_view& text, int& value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') return false;
  // from_chars stops at the first byte that is no digit and reports a number too large for an int
  // as an error, so such a line fails instead of wrapping.
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end == first) return false;
  text.remove_prefix(static_cast<std::size_t>(end - first));
  return true;
}

std::optional<Placement> ParseLayer(std::string_view line) {
  using namespace pagelines;
  Placement p;
  // The chain stops at the first piece that differs, and the line must be used up at its end, so
  // trailing text makes the layer invalid.
  if (Take(line, kLayerOpen) && TakeNumber(line, p.width) && Take(line, kLayerHeight) && TakeNumber(line, p.height) &&
      Take(line, kLayerLeft) && TakeNumber(line, p.left) && Take(line, kLayerTop) && TakeNumber(line, p.top) &&
      Take(line, kLayerClose) && line.empty())
    return p;
  return std::nullopt;
}

std::optional<std::string> ParseImage(std::string_view line) {
  using namespace pagelines;
  if (!Take(line, kImageOpen)) return std::nullopt;
  // The path holds no quote of its own: the writer turns them into &quot;.
  const std::size_t quote = line.find('"');
  if (quote == std::string_view::npos) return std::nullopt;
  const std::string_view path = line.substr(0, quote);
  line.remove_prefix(quote);
  int width = 0;
  int height = 0;
  // Width and height are read to check the line's form and then dropped: the placement comes from
  // the layer line.
  if (Take(line, kImageWidth) && TakeNumber(line, width) && Take(line, kImageHeight) && TakeNumber(line, height) &&
      Take(line, kImageClose) && line.empty() && !path.empty())
    return UnescapePicturePath(path);
  return std::nullopt;
}

// A path in an attribute, up to its closing quote: the writer turns the
// path's own quotes into &quot;.
bool TakePath(std::string_view& line, std::string& path) {
  const std::size_t quote = line.find('"');
  if (quote == std::string_view::npos || quote == 0) return false;
  path = pagelines::UnescapePicturePath(line.substr(0, quote));
  line.remove_prefix(quote);
  return true;
}

// A clip's line: its path, and its poster, muted and loop when there.
bool ParseVideo(std::string_view line, SlidePage& page) {
  using namespace pagelines;
  std::string source;
  std::string poster;
  int width = 0;
  int height = 0;
  if (!Take(line, kVideoOpen) || !TakePath(line, source)) return false;
  // Without a poster the first Take fails and leaves the line whole for the next piece; with one,
  // an empty or unclosed path fails the line.
  if (Take(line, kVideoPoster) && !TakePath(line, poster)) return false;
  if (!(Take(line, kImageWidth) && TakeNumber(line, width) && Take(line, kImageHeight) && TakeNumber(line, height) &&
        Take(line, kVideoAutoplay)))
    return false;
  const bool muted = Take(line, kVideoMuted);
  const bool loop = Take(line, kVideoLoop);
  if (line != kVideoClose) return false;
  // The page is written once the whole line has matched, so a failed clip line leaves it
  // untouched.
  page.clip = true;
  page.source = std::move(source);
  page.poster = std::move(poster);
  page.muted = muted;
  page.loop = loop;
  return true;
}

std::string ParseCaption(std::string_view line) {
  using namespace pagelines;
  if (!Take(line, kCaptionOpen) || !line.ends_with(kCaptionClose)) return {};
  line.remove_suffix(kCaptionClose.size());
  return UnescapeCaption(line);
}

// The page-enter line, whichever it is.
bool ParsePageEnter(std::string_view line, SlidePage& page) {
  using namespace pagelines;
  int seconds = 0;
  if (Take(line, kBlendOpen)) {
    if (!(TakeNumber(line, seconds) && line == kBlendClose && seconds > 0)) return false;
    page.transition = true;
    page.blend = true;
    page.transitionSeconds = seconds;
    return true;
  }
  int reveal = 0;
  // The failed Take of the blend opening ate nothing, so the line is still whole here.
  if (Take(line, kRevealOpen) && TakeNumber(line, seconds) && Take(line, kRevealKind) && TakeNumber(line, reveal) &&
      Take(line, kRevealClose) && line.empty() && seconds > 0 && reveal >= 0 && reveal <= kRandomReveal) {
    page.transition = true;
    page.blend = false;
    page.reveal = reveal;
    page.transitionSeconds = seconds;
    return true;
  }
  return false;
}

}  // namespace

SlidePage ParseSlidePage(std::string_view bytes) {
  SlidePage page;
  const std::vector<std::string_view> lines = SplitLines(bytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (ParsePageEnter(lines[i], page)) continue;
    if (!lines[i].starts_with(pagelines::kLayerOpen)) continue;
    const auto placement = ParseLayer(lines[i]);
    // A layer line that does not parse, or that is the last line, ends the search with hasPicture
    // still false. Transition settings read before it are kept.
    if (!placement || i + 1 >= lines.size()) break;
    if (auto source = ParseImage(lines[i + 1])) page.source = std::move(*source);
    else if (!ParseVideo(lines[i + 1], page)) break;
    page.hasPicture = true;
    page.placement = *placement;
    if (i + 2 < lines.size()) page.caption = ParseCaption(lines[i + 2]);
    break;
  }
  return page;
}

}  // namespace kalivue
