#pragma once

#include <cstdint>
#include <string>

// Small writers for test and benchmark pictures, so no picture file needs to
// be committed: BMP bytes by hand, JPEG through libjpeg, GIF through giflib.
namespace kalivue::fixtures {

struct BmpSpec {
  std::uint32_t headerSize = 40;  // 12, 16, 40, 52, 56, 64, 108 or 124
  std::int32_t width = 4;
  std::int32_t height = 3;  // negative: top-down
  std::uint16_t planes = 1;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;  // 1 RLE8, 2 RLE4, 3 bit fields
  std::uint32_t colorsUsed = 0;
};

// A whole bitmap file: file header, info header, masks, colour table and
// pixel data (RLE data for RLE compressions).
std::string MakeBmp(const BmpSpec& layout);

struct JpegSpec {
  int width = 16;
  int height = 8;
  int components = 3;  // 1 or 3
  bool progressive = false;
  int quality = 75;
  bool noise = false;             // busy content, as photographs have
  std::size_t metadataBytes = 0;  // an APP1 segment of this size, as cameras write
};
std::string MakeJpeg(const JpegSpec& layout);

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

// Writes bytes to a file, replacing it. Aborts the test program on failure.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace kalivue::fixtures
