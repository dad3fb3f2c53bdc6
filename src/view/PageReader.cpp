// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/PageReader.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "base/RegularFile.h"
#include "pictures/ClipFormat.h"

namespace kalivue {
namespace {

// A slide page is about 1.3 KB plus a path; anything far larger is not one of
// ours, and reading it whole would stall the UI thread.
constexpr size_t kMaxPageBytes = 1 << 20;
// Beyond this many device pixels a placement is not one the writer makes;
// decoding at it could take gigabytes, so the picture is decoded smaller and
// stretched.
constexpr double kMaxDecodePixels = 8192.0 * 8192.0;
constexpr int kMaxDecodeSide = 16384;

// The system's text for `error`, without trailing punctuation.
std::string SystemText(int error) {
  std::string text = std::generic_category().message(error);
  while (!text.empty() && (std::ispunct(static_cast<unsigned char>(text.back())) ||
                           std::isspace(static_cast<unsigned char>(text.back())))) {
    text.pop_back();
  }
  return text;
}

std::string ReadPageBytes(const std::string& path) {
  const RegularFile file = RegularFile::Open(path, O_RDONLY | O_NOFOLLOW);
  if (!file.IsOpen()) throw std::runtime_error(SystemText(file.Error()));
  std::string bytes;
  char buffer[8192];
  while (bytes.size() < kMaxPageBytes) {
    const ssize_t got = file.Read(buffer, sizeof buffer);
    if (got < 0) throw std::runtime_error(SystemText(errno));
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

}  // namespace

SlidePage PageReader::Read(const std::string& path) { return ParseSlidePage(ReadPageBytes(path)); }

std::optional<DecodeKey> PageReader::KeyFor(const SlidePage& page) const {
  const Placement& place = page.placement;
  if (!(page.hasPicture || page.clip) || place.width <= 0 || place.height <= 0) return std::nullopt;
  DecodeKey key = KeyFor(page.source, place.width, place.height);
  if (page.clip) {
    key.clip = page.source;
    if (!page.poster.empty()) key.path = page.poster;
  } else {
    key.clip.clear();
  }
  return key;
}

DecodeKey PageReader::KeyFor(const std::string& path, int width, int height) const {
  // Read ahead, a clip is opened ahead too.
  return DecodeKey{path, DeviceSize(width, height), BackdropSize(width, height),
                   IsClipPath(path) ? path : std::string()};
}

QSize PageReader::DeviceSize(int width, int height) const {
  double w = std::max(1.0, std::round(width * screen_.dpr));
  double h = std::max(1.0, std::round(height * screen_.dpr));
  if (w * h > kMaxDecodePixels || w > kMaxDecodeSide || h > kMaxDecodeSide) {
    const double shrink = std::min({std::sqrt(kMaxDecodePixels / (w * h)), kMaxDecodeSide / w, kMaxDecodeSide / h});
    w = std::max(1.0, std::floor(w * shrink));
    h = std::max(1.0, std::floor(h * shrink));
  }
  return QSize(static_cast<int>(w), static_cast<int>(h));
}

QSize PageReader::Covering(QSize logical) const {
  return QSize(static_cast<int>(std::ceil(logical.width() * screen_.dpr)),
               static_cast<int>(std::ceil(logical.height() * screen_.dpr)));
}

QSize PageReader::BackdropSize(int width, int height) const {
  // The screen's size, as the view may not cover it yet when the first
  // picture is decoded ahead; none where the picture leaves nothing around it.
  const QSize screen = screen_.logical;
  if (!blurFill_ || (width >= screen.width() && height >= screen.height())) return QSize();
  return Covering(screen);
}

}  // namespace kalivue
