// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "DecodeTestSupport.h"
#include "pictures/DecodePicture.h"
#include "pictures/Jpeg.h"

namespace kalivue::test {
namespace {

// Decodes JPEG, GIF and BMP bytes built in memory and checks the pixels that come out. Most
// formats share one picture of four flat quadrants: a table pairs a deferred encoder with the
// colours each quadrant must show, and one test runs that table at three target sizes. The other
// tests build their own bytes for what the table cannot show: the choice of JPEG scale, data that
// stops early, run-length skips and the reduction of fine stripes. Input cut short must still give
// an image, black where nothing was decoded.
constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kYellow = 0xffff00;
constexpr int kW = 64, kH = 48;

// Quadrant 0 top left, 1 top right, 2 bottom left, 3 bottom right.
int Quadrant(int x, int y) { return (x >= kW / 2 ? 1 : 0) + (y >= kH / 2 ? 2 : 0); }

// The array is captured by value because the returned function outlives the call. The values may
// be colours, raw pixel words or palette indexes, whichever the encoder takes.
std::function<uint32_t(int, int)> Pick(std::array<uint32_t, 4> values) {
  return [values](int x, int y) { return values[static_cast<size_t>(Quadrant(x, y))]; };
}

// `make` is run by the test and not while the table is built, so each decode gets freshly encoded
// bytes. `expected` follows the quadrant order of Quadrant().
struct QuadCase {
  const char* name;
  std::function<Bytes()> make;
  std::array<uint32_t, 4> expected;
  int tolerance;
};

BmpSpec Bmp(int headerSize, int bits, uint32_t compression = 0) {
  BmpSpec s;
  s.headerSize = headerSize;
  s.bits = bits;
  s.compression = compression;
  return s;
}

// The encoder lambdas capture by value since they run after this function has returned; the
// helpers that add the cases may capture by reference because they are called only here.
std::vector<QuadCase> QuadCases() {
  const std::array<uint32_t, 4> colours = {kRed, kGreen, kBlue, kYellow};
  const auto rgb = Pick(colours);
  std::vector<QuadCase> cases;
  const auto jpeg = [&](const char* name, JpegKind kind) {
    // JPEG is lossy, so its colours are allowed to drift; the palette and direct formats below get
    // a tolerance of 0 or 1.
    cases.push_back({name, [=] { return MakeJpeg(kW, kH, kind, rgb); }, colours, 24});
  };
  jpeg("jpeg baseline", JpegKind::kBaseline);
  jpeg("jpeg progressive", JpegKind::kProgressive);
  jpeg("jpeg adobe cmyk", JpegKind::kAdobeCmyk);
  const std::array<uint32_t, 4> greys = {0x282828, 0x646464, 0xa0a0a0, 0xdcdcdc};
  cases.push_back({"jpeg greyscale", [=] { return MakeJpeg(kW, kH, JpegKind::kGrey, Pick(greys)); }, greys, 8});

  const std::vector<uint32_t> four = {kRed, kGreen, kBlue, kYellow};
  for (bool interlaced : {false, true}) {
    cases.push_back({interlaced ? "gif interlaced" : "gif",
                     [=] {
                       // The quadrant number is itself the palette index, so quadrant 2 takes
                       // four[2], blue.
                       GifFrame f{0, 0, kW, kH, [](int x, int y) { return Quadrant(x, y); }};
                       f.interlaced = interlaced;
                       return MakeGif(kW, kH, four, {f});
                     },
                     colours, 0});
  }

  // Bitmaps: palette entries sit at scattered indexes to catch nibble and bit order.
  const auto paletted = [&](const char* name, BmpSpec layout, std::array<uint32_t, 4> index) {
    // One entry per index the depth can express: 16 for 4 bits, 256 for 8. Entries no quadrant
    // uses are grey, so a misread index shows as a wrong colour. The indexes passed in must be
    // distinct and below that count.
    layout.palette.assign(size_t{1} << std::min(layout.bits, 8), 0x808080);
    for (size_t q = 0; q < 4; ++q) layout.palette[index[q]] = colours[q];
    std::array<uint32_t, 4> expected;
    for (size_t q = 0; q < 4; ++q) expected[q] = layout.palette[index[q]];
    cases.push_back({name, [=] { return MakeBmp(layout, kW, kH, Pick(index)); }, expected, 1});
  };
  // One bit gives only two indexes, too few for four colours, so this case bypasses the helper and
  // puts the two on opposite diagonals.
  BmpSpec mono = Bmp(40, 1);
  mono.palette = {kRed, kBlue};
  cases.push_back({"bmp 1 bit",
                   [=] {
                     return MakeBmp(mono, kW, kH, Pick({0, 1, 1, 0}));
                   },
                   {kRed, kBlue, kBlue, kRed},
                   1});
  paletted("bmp 4 bit", Bmp(40, 4), {3, 7, 9, 14});
  paletted("bmp 8 bit", Bmp(40, 8), {10, 100, 200, 255});
  paletted("bmp core 8 bit", Bmp(12, 8), {1, 2, 250, 251});
  paletted("bmp rle8", Bmp(40, 8, 1), {5, 6, 7, 8});
  paletted("bmp rle4", Bmp(40, 4, 2), {1, 2, 13, 15});
  BmpSpec rleTopDown = Bmp(40, 8, 1);
  rleTopDown.height = -1;  // top-down
  paletted("bmp rle8 top-down", rleTopDown, {5, 6, 7, 8});

  const auto direct = [&](const char* name, BmpSpec layout, std::array<uint32_t, 4> raw,
                          std::array<uint32_t, 4> expected) {
    cases.push_back({name, [=] { return MakeBmp(layout, kW, kH, Pick(raw)); }, expected, 1});
  };
  // Five bits per channel, with a full channel widening to 255: 0x7fe0 is 0x7c00 | 0x03e0, full
  // red and green, hence yellow.
  direct("bmp 16 bit 555", Bmp(40, 16), {0x7c00, 0x03e0, 0x001f, 0x7fe0}, colours);
  BmpSpec b565 = Bmp(40, 16, 3);
  b565.masks = {0xf800, 0x07e0, 0x001f, 0};
  direct("bmp 16 bit 565 fields", b565, {0xf800, 0x07e0, 0x001f, 0xffe0}, colours);
  direct("bmp 24 bit", Bmp(40, 24), colours, colours);
  BmpSpec topDown = Bmp(40, 24);
  topDown.height = -1;  // top-down
  direct("bmp 24 bit top-down", topDown, colours, colours);
  direct("bmp core 24 bit", Bmp(12, 24), colours, colours);
  direct("bmp v4 24 bit", Bmp(108, 24), colours, colours);
  // No alpha mask: the spare byte is not alpha.
  direct("bmp 32 bit", Bmp(40, 32), {0x00ff0000, 0x1200ff00, 0x000000ff, 0x00ffff00}, colours);
  BmpSpec alpha = Bmp(124, 32, 3);
  alpha.masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
  // Blending over black multiplies each channel by alpha / 255: 0x80ff0000 gives red 255 * 128 /
  // 255 = 128, or 0x800000. Blue has alpha 0 and vanishes into black.
  direct("bmp v5 32 bit alpha over black", alpha, {0x80ff0000, 0xff00ff00, 0x000000ff, 0x80ffff00},
         {0x800000, kGreen, 0x000000, 0x808000});
  return cases;
}

TEST(DecodeFormats, EachFormatPutsItsColoursInTheirPlaces) {
  // Smaller, the same size (rows copied straight), larger.
  for (const QSize target : {QSize(kW / 2, kH / 2), QSize(kW, kH), QSize(kW * 2, kH * 2)}) {
    for (const QuadCase& c : QuadCases()) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(target.width()));
      const Bytes bytes = c.make();
      const DecodedPicture picture = DecodePictureBytes(AsBytes(bytes), target);
      ASSERT_FALSE(picture.image.isNull());
      EXPECT_EQ(picture.image.size(), target);
      EXPECT_EQ(picture.image.format(), QImage::Format_RGB32);
      EXPECT_EQ(picture.animation, nullptr);
      // Samples are taken at quadrant centres, away from the borders where resampling and JPEG
      // blocks mix neighbouring colours. For a 32 x 24 target they are (8, 6), (24, 6), (8, 18)
      // and (24, 18).
      const int qw = target.width() / 4, qh = target.height() / 4;
      const QPoint centres[4] = {{qw, qh}, {3 * qw, qh}, {qw, 3 * qh}, {3 * qw, 3 * qh}};
      for (size_t q = 0; q < 4; ++q) {
        const uint32_t got = Rgb(picture.image, centres[q].x(), centres[q].y());
        EXPECT_TRUE(Near(got, c.expected[q], c.tolerance))
            << "quadrant " << q << " got " << std::hex << got << " want " << c.expected[q];
      }
    }
  }
}

// The scale counts eighths, and both sides must reach the target. Sizes round up: 65500 x 2 at 1/8
// is 8188 x 1, which covers 1920 x 1. An exact fit is enough, as 8000 x 6000 at 1/8 for 1000 x
// 750, and 8 is the ceiling when the target is larger than the picture.
TEST(DecodeFormats, JpegScaleIsTheSmallestThatCoversTheTarget) {
  struct Case {
    int width, height, tw, th, scale;
  } cases[] = {
      {6000, 4000, 1920, 1080, 3},  // 2250 x 1500; 2/8 gives 1500 x 1000
      {4000, 3000, 1920, 1080, 4},  // 2000 x 1500
      {8660, 5773, 1920, 1080, 2},  // 2165 x 1444
      {8000, 6000, 1000, 750, 1},  {1920, 1080, 1920, 1080, 8}, {800, 600, 1920, 1080, 8},  // enlarged: full size
      {65500, 2, 1920, 1, 1},      {1001, 1001, 1000, 1000, 8},                             // 7/8 gives 876
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PickJpegScale(c.width, c.height, QSize(c.tw, c.th)), c.scale) << c.width << "x" << c.height;
  }
}

TEST(DecodeFormats, TruncatedJpegShowsItsTopPart) {
  // Reds with noise, so that the entropy-coded data dominates the file.
  const auto noisyRed = [](int x, int y) {
    // n stays within 0 to 63, so red runs from 191 to 254 without spilling out of its byte, and
    // green and blue stay below 64. The limits checked below leave room for compression loss.
    const uint32_t n = (static_cast<uint32_t>(x) * 7919u + static_cast<uint32_t>(y) * 104729u) % 64u;
    return (191 + n) << 16 | n << 8 | n;
  };
  const Bytes whole = MakeJpeg(256, 256, JpegKind::kBaseline, noisyRed, 95);
  const Bytes half(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
  const DecodedPicture picture = DecodePictureBytes(AsBytes(half), QSize(64, 64));
  ASSERT_FALSE(picture.image.isNull());
  // The picture is reduced four times, so these rows come from about source rows 4, 32 and 80,
  // within the part that survives; rows 50 and 63 come from beyond the cut.
  for (int y : {1, 8, 20}) {
    const QColor c = picture.image.pixelColor(32, y);
    EXPECT_GT(c.red(), 150) << y;
    EXPECT_LT(c.green(), 90) << y;
  }
  EXPECT_EQ(Rgb(picture.image, 32, 50), 0u);
  EXPECT_EQ(Rgb(picture.image, 2, 63), 0u);
}

TEST(DecodeFormats, BmpRleDeltaLeavesSkippedPixelsBlack) {
  // 8 x 2, bottom row first: two red pixels, a delta of 3 right and 1 up,
  // then three green pixels on the top row.
  BmpSpec layout = Bmp(40, 8, 1);
  layout.palette = {0, kRed, kGreen};
  Bytes bytes = MakeBmp(layout, 8, 2, [](int, int) { return 0u; });
  // Bytes 10 and up of a BMP hold the offset of its pixel data. Cutting there keeps the header and
  // palette and lets the hand-written run-length codes replace the encoded pixels.
  const size_t offset = bytes[10] | bytes[11] << 8;
  bytes.resize(offset);
  // The length is explicit because the codes contain zero bytes. They read: 2 pixels of index 1;
  // escape 0 2 with a move of 3 and 1; 3 pixels of index 2; 0 1 for the end. The move starts from
  // x = 2, so green begins at x = 5.
  bytes += std::string("\2\1\0\2\3\1\3\2\0\1", 10);
  const DecodedPicture picture = DecodePictureBytes(AsBytes(bytes), QSize(8, 2));
  ASSERT_FALSE(picture.image.isNull());
  const uint32_t bottom[8] = {kRed, kRed, 0, 0, 0, 0, 0, 0};
  const uint32_t top[8] = {0, 0, 0, 0, 0, kGreen, kGreen, kGreen};
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(Rgb(picture.image, x, 1), bottom[x]) << x;
    EXPECT_EQ(Rgb(picture.image, x, 0), top[x]) << x;
  }
}

TEST(DecodeFormats, CutShortBmpKeepsTheRowsThatDecoded) {
  BmpSpec layout = Bmp(40, 24);
  layout.height = -1;  // top-down
  Bytes bytes = MakeBmp(layout, 16, 16, [](int, int) { return kBlue; });
  // A row is 16 * 3 = 48 bytes and needs no padding, so this drops 384 bytes, the last 8 rows.
  // Being top-down, the picture loses rows 8 to 15 and keeps its top.
  bytes.resize(bytes.size() - 16 * 48 / 2);
  const DecodedPicture picture = DecodePictureBytes(AsBytes(bytes), QSize(16, 16));
  ASSERT_FALSE(picture.image.isNull());
  EXPECT_EQ(Rgb(picture.image, 8, 2), kBlue);
  EXPECT_EQ(Rgb(picture.image, 8, 14), 0u);
}

}  // namespace
}  // namespace kalivue::test

namespace kalivue::test {
namespace {

TEST(DecodeFormats, ReductionShowsFinestStripesAsEvenGrey) {
  // One-pixel black and white columns reduced by 1.39: a box filter beats
  // them into bands from dark to light; the page view must show flat grey.
  const Bytes bytes = MakeBmp(BmpSpec{}, 139, 8, [](int x, int) { return x % 2 ? 0xffffffu : 0u; });
  const DecodedPicture picture = DecodePictureBytes(AsBytes(bytes), QSize(100, 8));
  ASSERT_FALSE(picture.image.isNull());
  int lowest = 255, highest = 0;
  // The outermost columns are left out, since the filter has neighbours on only one side there.
  // Elsewhere the black and white average is about 127, and each column may stray from it by less
  // than 40.
  for (int x = 1; x < 99; ++x) {
    const int grey = picture.image.pixelColor(x, 4).green();
    lowest = std::min(lowest, grey);
    highest = std::max(highest, grey);
  }
  EXPECT_GT(lowest, 127 - 40);
  EXPECT_LT(highest, 128 + 40);
}

}  // namespace
}  // namespace kalivue::test
