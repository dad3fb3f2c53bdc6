#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QImage>

namespace kalivue::test {

using Bytes = std::vector<uint8_t>;

// 0xRRGGBB of pixel (x, y).
using ColourAt = std::function<uint32_t(int x, int y)>;

enum class JpegKind { kBaseline, kProgressive, kGrey, kAdobeCmyk };
// A JPEG of `colour` (for kGrey the blue byte is the grey level).
Bytes MakeJpeg(int width, int height, JpegKind kind, const ColourAt& colour, int quality = 95);

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::function<int(int x, int y)> index;  // palette index inside the frame
  int delayCs = 10;
  int disposal = 0;
  int transparent = -1;
  bool interlaced = false;
};
// `loop` < 0 writes no NETSCAPE2.0 block.
Bytes MakeGif(int screenWidth, int screenHeight, const std::vector<uint32_t>& palette,
              const std::vector<GifFrame>& frames, int loop = -1);

struct BmpSpec {
  int headerSize = 40;
  int bits = 24;
  uint32_t compression = 0;
  bool topDown = false;
  std::array<uint32_t, 4> masks{};  // written for bit fields (in the header from 52 bytes on)
  std::vector<uint32_t> palette;    // 0xRRGGBB
};
// `value` gives a palette index (up to 8 bits), the raw pixel (16, 32 bits)
// or 0xRRGGBB (24 bits). RLE compressions are encoded run by run.
Bytes MakeBmp(const BmpSpec& layout, int width, int height, const std::function<uint32_t(int x, int y)>& value);

std::string WriteFile(const std::string& folder, const std::string& name, const Bytes& bytes);

// 0xRRGGBB of a pixel of an RGB32 image.
inline uint32_t Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffffu; }
// Whether two 0xRRGGBB colours differ by at most `tolerance` in each channel.
bool Near(uint32_t a, uint32_t b, int tolerance);

}  // namespace kalivue::test
