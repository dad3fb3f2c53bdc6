// SPDX-License-Identifier: GPL-3.0-or-later
#include "GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace kalivue::demo {

namespace {

// Colours are binned on 5 bits a channel: enough for the palette search,
// and small enough for a complete lookup table.
constexpr int kBins = 32 * 32 * 32;

// Packs the top five bits of the channels, red highest: (255, 128, 7) gives 31, 16, 0, so bin
// 32256.
int BinOf(int r, int g, int b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }

// Sums of the full 8-bit values, so a palette colour can be the true mean of its pixels rather
// than a bin centre.
struct Bin {
  uint64_t count = 0, r = 0, g = 0, b = 0;
};

// A group of bins that will share one palette colour. The other fields are derived by Measure and
// are stale once bins changes.
struct Box {
  std::vector<int> bins;
  uint64_t count = 0;
  int channel = 0;
  int range = 0;
};

int Channel(int bin, int channel) { return (bin >> (10 - 5 * channel)) & 31; }

// Finds the pixel count and the channel with the widest spread, in bin steps. On a tie the earlier
// channel wins, and a box of one bin gets range 0.
void Measure(Box& box, const std::vector<Bin>& histogram) {
  box.count = 0;
  std::array<int, 3> lo{31, 31, 31}, hi{0, 0, 0};
  for (int bin : box.bins) {
    box.count += histogram[size_t(bin)].count;
    for (int c = 0; c < 3; ++c) {
      lo[size_t(c)] = std::min(lo[size_t(c)], Channel(bin, c));
      hi[size_t(c)] = std::max(hi[size_t(c)], Channel(bin, c));
    }
  }
  box.range = -1;
  for (int c = 0; c < 3; ++c)
    if (hi[size_t(c)] - lo[size_t(c)] > box.range) {
      box.range = hi[size_t(c)] - lo[size_t(c)];
      box.channel = c;
    }
}

// Holds one of two forms: exact filled and lookup empty, or the reverse. IndexOf tells them apart
// by lookup being empty.
struct Palette {
  std::vector<QRgb> colours;
  std::vector<uint8_t> lookup;              // bin -> palette index
  std::unordered_map<QRgb, uint8_t> exact;  // used when the frames hold 256 colours or fewer
};

// Makes one palette for the whole animation. Frames must be 32-bit, since rows are read as QRgb.
// One pass gathers both the exact colours and the histogram, as it is not known until the end
// which is needed.
Palette BuildPalette(const std::vector<QImage>& frames) {
  Palette palette;
  bool fits = true;
  std::vector<Bin> histogram(kBins);
  for (const QImage& frame : frames)
    for (int y = 0; y < frame.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
      for (int x = 0; x < frame.width(); ++x) {
        // The top byte is set to opaque so equal colours give equal keys; IndexOf does the same.
        const QRgb c = row[x] | 0xff000000U;
        if (fits && !palette.exact.count(c)) {
          // 256 colours still fit indexes 0 to 255; the 257th turns the exact form off.
          if (palette.exact.size() == 256) fits = false;
          else {
            palette.exact.emplace(c, uint8_t(palette.colours.size()));
            palette.colours.push_back(c);
          }
        }
        Bin& bin = histogram[size_t(BinOf(qRed(c), qGreen(c), qBlue(c)))];
        ++bin.count;
        bin.r += uint64_t(qRed(c));
        bin.g += uint64_t(qGreen(c));
        bin.b += uint64_t(qBlue(c));
      }
    }
  if (fits) return palette;
  palette.exact.clear();
  palette.colours.clear();

  // Median cut over the occupied bins.
  std::vector<Box> boxes(1);
  // Empty bins stay out, so a box's count cannot be 0 when it divides the sums below.
  for (int i = 0; i < kBins; ++i)
    if (histogram[size_t(i)].count) boxes[0].bins.push_back(i);
  Measure(boxes[0], histogram);
  while (boxes.size() < 256) {
    auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
      return double(a.range) * double(a.count) < double(b.range) * double(b.count);
    });
    // If the best score has range 0, the boxes are down to single bins, and the palette stays
    // under 256 colours.
    if (widest->range <= 0) break;
    Box& box = *widest;
    const int channel = box.channel;
    std::sort(box.bins.begin(), box.bins.end(),
              [channel](int a, int b) { return Channel(a, channel) < Channel(b, channel); });
    uint64_t seen = 0;
    size_t cut = 1;
    // Cuts where half the pixels are reached: counts 10, 50, 40 stop at cut 2, since 60 is over
    // half of 100.
    for (; cut < box.bins.size(); ++cut) {
      seen += histogram[size_t(box.bins[cut - 1])].count;
      if (seen * 2 >= box.count) break;
    }
    // Counts 10, 90 run the loop to cut 2, which would leave the upper box empty; the clamp brings
    // it back to 1. A range above 0 means there are at least two bins.
    cut = std::clamp<size_t>(cut, 1, box.bins.size() - 1);
    Box upper;
    upper.bins.assign(box.bins.begin() + std::ptrdiff_t(cut), box.bins.end());
    box.bins.resize(cut);
    Measure(box, histogram);
    Measure(upper, histogram);
    // This may move the boxes in memory, so the reference box must not be used after it.
    boxes.push_back(std::move(upper));
  }
  for (const Box& box : boxes) {
    uint64_t r = 0, g = 0, b = 0;
    for (int bin : box.bins) {
      r += histogram[size_t(bin)].r;
      g += histogram[size_t(bin)].g;
      b += histogram[size_t(bin)].b;
    }
    palette.colours.push_back(qRgb(int(r / box.count), int(g / box.count), int(b / box.count)));
  }
  palette.lookup.resize(kBins);
  for (int bin = 0; bin < kBins; ++bin) {
    const int r = Channel(bin, 0) * 8 + 4, g = Channel(bin, 1) * 8 + 4, b = Channel(bin, 2) * 8 + 4;
    int best = 0, bestDistance = INT32_MAX;
    for (size_t i = 0; i < palette.colours.size(); ++i) {
      const QRgb c = palette.colours[i];
      const int dr = qRed(c) - r, dg = qGreen(c) - g, db = qBlue(c) - b;
      // Green differences weigh most and blue least. The largest possible sum, 9 * 252 * 252, is
      // far below the int limit.
      const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = int(i);
      }
    }
    palette.lookup[size_t(bin)] = uint8_t(best);
  }
  return palette;
}

// A fixed 4 x 4 pattern rather than error diffusion: the pattern stays put
// from frame to frame, so still areas of an animation do not shimmer.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// In the exact form an unknown colour makes at() throw, so the palette must come from the same
// frames.
uint8_t IndexOf(const Palette& palette, QRgb c, int x, int y) {
  if (palette.lookup.empty()) return palette.exact.at(c | 0xff000000U);
  // A channel value of 100 lands in bin 11, 12 or 13 at 4, 8 and 4 of the 16 positions, which
  // mixes neighbouring colours.
  const int offset = kBayer[y & 3][x & 3] - 8;  // -8 .. 7, one bin wide
  auto dither = [offset](int v) { return std::clamp(v + offset, 0, 255); };
  return palette.lookup[size_t(BinOf(dither(qRed(c)), dither(qGreen(c)), dither(qBlue(c))))];
}

// giflib calls this with encoded bytes; UserData is the array given to EGifOpen, and a result
// other than length counts as a failed write.
int WriteToArray(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

[[noreturn]] void Fail(const char* step, int code) {
  const char* text = GifErrorString(code);
  throw std::runtime_error(std::string("GIF: ") + step + ": " + (text ? text : "unknown error"));
}

}  // namespace

// Input is checked and the palette built before giflib is opened, so those failures have no handle
// to close. After that the calls follow the order of the GIF format: screen, loop, then control,
// descriptor and lines per frame.
QByteArray EncodeGif(const std::vector<QImage>& input, int delayCentiseconds) {
  if (input.empty()) throw std::runtime_error("GIF: no frame");
  std::vector<QImage> frames;
  for (const QImage& frame : input) {
    // Null frames would agree in size with each other, hence the second test.
    if (frame.size() != input[0].size() || frame.isNull()) throw std::runtime_error("GIF: frames differ in size");
    frames.push_back(frame.convertToFormat(QImage::Format_RGB32));
  }
  const int width = frames[0].width(), height = frames[0].height();
  const Palette palette = BuildPalette(frames);

  // A colour map must hold a power of two entries.
  int mapSize = 2;
  while (mapSize < int(palette.colours.size())) mapSize *= 2;
  // Five colours give a map of 8, and the spare entries stay black.
  std::vector<GifColorType> colours(size_t(mapSize), GifColorType{0, 0, 0});
  for (size_t i = 0; i < palette.colours.size(); ++i)
    colours[i] = GifColorType{GifByteType(qRed(palette.colours[i])), GifByteType(qGreen(palette.colours[i])),
                              GifByteType(qBlue(palette.colours[i]))};

  QByteArray out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToArray, &error);
  if (!gif) Fail("open", error);
  auto check = [&](int result, const char* step) {
    if (result == GIF_OK) return;
    // The code is read first because closing frees gif.
    const int code = gif->Error;
    int ignored = 0;
    EGifCloseFile(gif, &ignored);
    Fail(step, code);
  };
  ColorMapObject* map = GifMakeMapObject(mapSize, colours.data());
  if (!map) {
    EGifCloseFile(gif, &error);
    throw std::runtime_error("GIF: out of memory");
  }
  EGifSetGifVersion(gif, true);
  // The result is checked after the map is freed, since check may throw and leak it.
  const int screen = EGifPutScreenDesc(gif, width, height, 8, 0, map);
  GifFreeMapObject(map);  // giflib keeps its own copy
  check(screen, "screen descriptor");
  if (frames.size() > 1) {
    static const GifByteType kLoopForever[3] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop extension");
    check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), "loop extension");
    check(EGifPutExtensionBlock(gif, 3, kLoopForever), "loop extension");
    check(EGifPutExtensionTrailer(gif), "loop extension");
  }
  std::vector<GifPixelType> line(static_cast<size_t>(width));
  for (const QImage& frame : frames) {
    if (frames.size() > 1) {
      GraphicsControlBlock control{};
      control.DisposalMode = DISPOSE_DO_NOT;
      control.UserInputFlag = false;
      // In hundredths of a second: 48 frames at 4 make a loop of 1.92 seconds.
      control.DelayTime = delayCentiseconds;
      control.TransparentColor = NO_TRANSPARENT_COLOR;
      GifByteType extension[4];
      const size_t length = EGifGCBToExtension(&control, extension);
      check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension), "frame delay");
    }
    // No colour map of its own: the frame uses the one in the screen descriptor.
    check(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), "image descriptor");
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
      for (int x = 0; x < width; ++x) line[size_t(x)] = IndexOf(palette, row[x], x, y);
      check(EGifPutLine(gif, line.data(), width), "pixels");
    }
  }
  // Closing writes the end of the file, so out is complete after it. check is not used because it
  // would close the handle again.
  if (EGifCloseFile(gif, &error) != GIF_OK) Fail("close", error);
  return out;
}

}  // namespace kalivue::demo
