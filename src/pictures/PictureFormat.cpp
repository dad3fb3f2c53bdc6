// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/PictureFormat.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "pictures/Bmp.h"
#include "pictures/ExtensionTable.h"
#include "pictures/Gif.h"
#include "pictures/Heif.h"
#include "pictures/Jpeg.h"
#include "pictures/Jxl.h"
#include "pictures/PictureLimits.h"
#include "pictures/Png.h"
#include "pictures/Tiff.h"
#include "pictures/Webp.h"

namespace kalivue {

namespace {

// Holds the constant table of picture formats and finds rows in it by a path's extension, by a
// file's first bytes or by name. A caller takes a row and calls its readers through the function
// pointers. The search by bytes stops at the first row whose sniff accepts, so row order decides
// between formats that overlap. Rows are handed out by address, never copied.
bool StartsWith(std::span<const unsigned char> head, std::string_view magic) {
  // The length test must come first: std::equal is given no end for `head` and would read past a
  // shorter one.
  return head.size() >= magic.size() &&
         std::equal(magic.begin(), magic.end(), head.begin(),
                    [](char m, unsigned char b) { return static_cast<unsigned char>(m) == b; });
}

// GIF's decoder keeps the file's bytes for its later frames.
DecodedPicture DecodeGifInput(ByteInput& input, QSize target, const std::atomic<bool>* cancel) {
  // The whole file is read before `cancel` is passed on, so the flag cannot cut the reading short;
  // a file past kWholeFileCap throws here.
  return DecodeGif(ReadWholeFile(input), target, cancel);
}

// The seed's three come first and keep their extensions' order.
const PictureFormat kFormats[] = {
    {"bmp", {"bmp"}, [](auto head) { return StartsWith(head, "BM"); }, ReadBmpSize, DecodeBmp},
    {"gif", {"gif"}, [](auto head) { return StartsWith(head, "GIF8"); }, ReadGifSize, DecodeGifInput},
    {"jpeg",
     {"jpg", "jpeg", "jpe", "jfif"},
     [](auto head) { return StartsWith(head, "\xFF\xD8"); },
     ReadJpegSize,
     DecodeJpeg},
    {"png", {"png"}, SniffPng, ReadPngSize, DecodePng},
    {"webp", {"webp"}, SniffWebp, ReadWebpSize, DecodeWebp},
    // AVIF before HEIF: an AVIF file may also name HEIF's generic brands.
    {"avif", {"avif"}, SniffAvif, ReadAvifSize, DecodeHeif},
    {"heif", {"heic", "heif", "hif"}, SniffHeif, ReadHeifSize, DecodeHeif},
    {"jxl", {"jxl"}, SniffJxl, ReadJxlSize, DecodeJxl},
    {"tiff", {"tif", "tiff"}, SniffTiff, ReadTiffSize, DecodeTiff},
};

}  // namespace

std::span<const PictureFormat> PictureFormats() { return kFormats; }

std::string_view PictureExtension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/c" has its dot at 1 and its slash at 3,
  // so the result is empty.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

const PictureFormat* FormatOfExtension(std::string_view path) {
  return RowOfExtension(PictureFormats(), PictureExtension(path));
}

const PictureFormat& PictureFormatFor(std::string_view path) {
  if (const PictureFormat* format = FormatOfExtension(path)) return *format;
  // The extension is quoted as the path spells it; a path without one gives "(.)".
  throw PictureError("Extension de fichier graphique inconnue (." + std::string(PictureExtension(path)) + ")");
}

const PictureFormat* SniffFormat(std::span<const unsigned char> head) {
  for (const PictureFormat& format : kFormats) {
    if (format.sniff(head)) return &format;
  }
  return nullptr;
}

const PictureFormat* FormatNamed(std::string_view name) {
  for (const PictureFormat& format : kFormats) {
    // Exact comparison: "PNG" does not find "png".
    if (format.name == name) return &format;
  }
  return nullptr;
}

std::string PictureMask() { return MaskOf(PictureFormats()); }

}  // namespace kalivue
