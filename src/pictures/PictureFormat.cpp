#include "pictures/PictureFormat.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "pictures/Picture.h"

namespace kalivue {

namespace {

struct FormatEntry {
  PictureFormat format;
  std::string_view extensions[2];
  std::string_view magic;
};

constexpr FormatEntry kFormats[] = {
    {PictureFormat::kBmp, {"bmp"}, "BM"},
    {PictureFormat::kGif, {"gif"}, "GIF8"},
    {PictureFormat::kJpeg, {"jpg", "jpeg"}, "\xFF\xD8"},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::string_view PictureExtension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

std::optional<PictureFormat> FormatOfExtension(std::string_view path) {
  const std::string_view extension = PictureExtension(path);
  for (const FormatEntry& entry : kFormats) {
    for (std::string_view known : entry.extensions) {
      if (!known.empty() && SameIgnoringCase(extension, known)) return entry.format;
    }
  }
  return std::nullopt;
}

PictureFormat PictureFormatFor(std::string_view path) {
  if (const auto format = FormatOfExtension(path)) return *format;
  throw PictureError("Extension de fichier graphique inconnue (." + std::string(PictureExtension(path)) + ")");
}

std::optional<PictureFormat> SniffFormat(std::span<const unsigned char> head) {
  for (const FormatEntry& entry : kFormats) {
    if (head.size() >= entry.magic.size() &&
        std::equal(entry.magic.begin(), entry.magic.end(), head.begin(),
                   [](char m, unsigned char b) { return static_cast<unsigned char>(m) == b; })) {
      return entry.format;
    }
  }
  return std::nullopt;
}

}  // namespace kalivue
