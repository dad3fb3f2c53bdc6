// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The one writer of test and benchmark pictures, so no picture file needs to
// be committed: BMP bytes by hand, JPEG through libjpeg, GIF through giflib.
// Pictures are bytes as a file holds them, in a std::string so they can be
// cut, patched and joined.
namespace kalivue::fixtures {

// 0xRRGGBB (or a palette index, or a raw pixel) of pixel (x, y).
using PixelAt = std::function<std::uint32_t(int x, int y)>;

struct BmpSpec {
  int headerSize = 40;  // 12, 16, 40, 52, 56, 64, 108 or 124
  int width = 4;
  int height = 3;  // negative: top-down
  int planes = 1;
  int bits = 24;
  std::uint32_t compression = 0;  // 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with alpha
  // The header's count of colours; 0 counts the palette given.
  std::uint32_t colorsUsed = 0;
  // 0xRRGGBB entries; left empty for up to 8 bits, colorsUsed (or all
  // 2^bits) made-up entries are written.
  std::vector<std::uint32_t> palette = {};
  // Written for bit fields: after an info header, inside later ones.
  std::array<std::uint32_t, 4> masks = {0xF800, 0x07E0, 0x001F, 0};
  // A palette index (up to 8 bits), the raw pixel (16, 32 bits) or 0xRRGGBB
  // (24 bits); none writes 0. RLE compressions are encoded run by run.
  PixelAt pixel = {};
};
// A whole bitmap file: file header, info header, masks, colour table and
// pixel data.
std::string MakeBmp(const BmpSpec& layout);
// The same at a size, with its pixels; top-down when layout.height is
// negative.
std::string MakeBmp(BmpSpec layout, int width, int height, PixelAt pixel);

// An APP1 "Exif" payload (from "Exif\0\0" on): a TIFF header and IFD0 with
// a Make entry, then the Orientation entry (and the Exif IFD's pointer);
// the fields can be made wrong.
struct ExifSpec {
  bool bigEndian = false;
  std::uint32_t value = 1;  // the orientation, written as `type` says
  std::uint16_t type = 3;   // SHORT; 1, 6 (one byte) and 4, 9 (four bytes) too
  std::uint32_t count = 1;
  std::uint32_t ifdOffset = 8;
  std::uint16_t entries = 2;   // 1 leaves the Orientation entry uncounted
  std::uint32_t nextIfd = 0;   // the link after IFD0
  std::string dateTaken = {};  // "YYYY:MM:DD HH:MM:SS": an Exif IFD with DateTimeOriginal, when not empty
};
std::string MakeExif(const ExifSpec& layout);

enum class JpegColours { kRgb, kGrey, kAdobeCmyk };

struct JpegSpec {
  int width = 16;
  int height = 8;
  JpegColours colours = JpegColours::kRgb;
  bool progressive = false;
  int quality = 75;
  // 0xRRGGBB (for kGrey the blue byte is the grey level); none draws a
  // gradient, with `noise` busy as photographs are.
  PixelAt colour = {};
  bool noise = false;
  std::size_t metadataBytes = 0;  // an APP1 "Exif" segment of this size, as cameras write
  std::string exif = {};          // an APP1 payload written first (MakeExif), when not empty
};
std::string MakeJpeg(const JpegSpec& layout);
// The same in short for the kinds the decoder tells apart.
enum class JpegKind { kBaseline, kProgressive, kGrey, kAdobeCmyk };
std::string MakeJpeg(int width, int height, JpegKind kind, PixelAt colour, int quality = 95);

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::function<int(int x, int y)> index = {};  // palette index inside the frame
  int delayCs = 10;
  int disposal = 0;
  int transparent = -1;
  bool interlaced = false;
};

// A GIF of made-up frames filling the screen (or frameWidth x frameHeight).
struct GifSpec {
  int screenWidth = 10;
  int screenHeight = 7;
  int frameWidth = 0;  // 0: the screen's size
  int frameHeight = 0;
  int frames = 1;
  bool extensions = false;  // a comment, a loop block and frame delays
  bool localColorMap = false;
  bool gif87 = false;
  bool noise = false;
};
std::string MakeGif(const GifSpec& layout);
// A GIF of the given frames over `palette` (0xRRGGBB); `loop` < 0 writes no
// NETSCAPE2.0 block.
std::string MakeGif(int screenWidth, int screenHeight, const std::vector<std::uint32_t>& palette,
                    const std::vector<GifFrame>& frames, int loop = -1);

// A GIF89a of one frame whose LZW minimum code size is `codeSize` (2 to
// 11; giflib writes 8 at most), compressed by our own LZW encoder. Indexes
// (below 2^codeSize) may pass the palette's size (2 to 256 entries).
std::string MakeWideCodeGif(int width, int height, int codeSize, const std::vector<std::uint32_t>& palette,
                            const std::function<int(int x, int y)>& index);

inline std::span<const unsigned char> AsBytes(const std::string& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// Writes bytes to a file, replacing it; throws when it cannot.
void WriteFile(const std::string& path, const std::string& bytes);
// The same in a folder; returns the file's path.
std::string WriteFile(const std::string& folder, const std::string& name, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace kalivue::fixtures
