// SPDX-License-Identifier: GPL-3.0-or-later
// GIFs whose LZW minimum code size is above 8: giflib refuses them, browsers
// draw them, and so do we, with our own LZW decoder for those frames.
#include <gtest/gtest.h>

#include <random>

#include "DecodeTestSupport.h"
#include "ReaderTestSupport.h"
#include "pictures/DecodePicture.h"
#include "pictures/Gif.h"

namespace kalivue {
namespace {

using fixtures::MakeWideCodeGif;
using test::Rgb;

const std::vector<std::uint32_t> kPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// Quadrants of palette indexes 0 to 3 (long runs: long LZW strings), with a
// column of index 300, which no palette holds.
int Quadrants(int x, int y) {
  if (x == 5) return 300;
  return (y < 15 ? 0 : 2) + (x < 20 ? 0 : 1);
}

// Code size 8 is giflib's own path: it checks that our fixture's encoder
// writes LZW as giflib reads it.
TEST(GifWideCode, CodeSizesUpTo11AreMeasuredAndDrawn) {
  for (int codeSize : {8, 9, 10, 11}) {
    SCOPED_TRACE(codeSize);
    const std::string gif = MakeWideCodeGif(40, 30, codeSize, kPalette, [codeSize](int x, int y) {
      return codeSize == 8 && x == 5 ? 255 : Quadrants(x, y);
    });
    testing::ExpectSize([](ByteInput& s) { return ReadGifSize(s); }, gif, 40, 30);
    const QImage image = DecodePictureBytes(fixtures::AsBytes(gif), QSize(40, 30)).image;
    ASSERT_EQ(image.size(), QSize(40, 30));
    EXPECT_EQ(Rgb(image, 10, 5), 0xFF0000u);
    EXPECT_EQ(Rgb(image, 30, 5), 0x00FF00u);
    EXPECT_EQ(Rgb(image, 10, 25), 0x0000FFu);
    EXPECT_EQ(Rgb(image, 30, 25), 0xFFFFFFu);
    EXPECT_EQ(Rgb(image, 5, 25), 0u) << "an index past the palette is black";
  }
}

// Noise fills the LZW table many times over: every clear, width change and
// string must come out right for every pixel to match.
TEST(GifWideCode, NoiseDecodesPixelForPixel) {
  std::vector<std::uint32_t> palette(256);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint32_t>(i * 0x010203u & 0xFFFFFF);
  for (int codeSize : {8, 9, 11}) {
    SCOPED_TRACE(codeSize);
    std::minstd_rand random(static_cast<unsigned>(codeSize));
    std::vector<int> indexes(120 * 90);
    // Runs of a few repeats, so strings of several indexes form too.
    for (std::size_t i = 0; i < indexes.size(); ++i)
      indexes[i] = i % 3 == 0 || i == 0 ? static_cast<int>(random() % 256) : indexes[i - 1];
    const std::string gif = MakeWideCodeGif(
        120, 90, codeSize, palette, [&](int x, int y) { return indexes[static_cast<std::size_t>(y * 120 + x)]; });
    const QImage image = DecodePictureBytes(fixtures::AsBytes(gif), QSize(120, 90)).image;
    ASSERT_EQ(image.size(), QSize(120, 90));
    int wrong = 0;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 120; ++x)
        wrong += Rgb(image, x, y) != palette[static_cast<std::size_t>(indexes[static_cast<std::size_t>(y * 120 + x)])];
    EXPECT_EQ(wrong, 0);
  }
}

TEST(GifWideCode, DamagedDataKeepsTheRowsThatDecodedAndCodeSize12IsRefused) {
  const std::string good = MakeWideCodeGif(40, 30, 11, kPalette, Quadrants);
  // 13 + 12 palette bytes, 10 image descriptor bytes, then the code size.
  const std::size_t codeSizeAt = 13 + 12 + 10;
  ASSERT_EQ(good[codeSizeAt], 11);
  std::string twelve = good;
  twelve[codeSizeAt] = 12;
  EXPECT_EQ(testing::RefusalOf([](ByteInput& s) { return ReadGifSize(s); }, twelve), "Premature end of data");
  EXPECT_TRUE(DecodePictureBytes(fixtures::AsBytes(twelve), QSize(40, 30)).image.isNull());

  // Codes not yet in the table from halfway through the data (sub-block
  // lengths kept): the rows before stay.
  std::string damaged = good;
  std::vector<std::size_t> data;
  for (std::size_t block = codeSizeAt + 1; damaged[block] != 0; block += 1 + static_cast<unsigned char>(damaged[block]))
    for (std::size_t i = 1; i <= static_cast<unsigned char>(damaged[block]); ++i) data.push_back(block + i);
  for (std::size_t i = data.size() / 2; i < data.size(); ++i) damaged[data[i]] = '\xFF';
  const QImage image = DecodePictureBytes(fixtures::AsBytes(damaged), QSize(40, 30)).image;
  ASSERT_EQ(image.size(), QSize(40, 30));
  EXPECT_EQ(Rgb(image, 10, 2), 0xFF0000u);
}

}  // namespace
}  // namespace kalivue
