// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "DecodeTestSupport.h"
#include "pictures/DecodePicture.h"
#include "pictures/Gif.h"

#include <gif_lib.h>

namespace kalivue::test {
namespace {

// Decodes GIFs built in memory and checks the frames, delays and loop counts that come out. The
// first frame is the picture's own image, and later ones come from NextFrame on its animation,
// which keeps its place between calls, so the order of calls matters. A GIF with a single frame
// has no animation. Colours are compared exactly, since the frames are flat areas and GIF stores
// palette indexes without loss.
constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kWhite = 0xffffff;
const std::vector<uint32_t> kPalette = {0, kRed, kGreen, kBlue, kWhite};

// Fills the whole 8 x 8 screen with one palette index. The index is captured by value because the
// lambda outlives this call; the delay is in hundredths of a second.
GifFrame Solid(int index, int delayCs) {
  GifFrame f{0, 0, 8, 8, [index](int, int) { return index; }};
  f.delayCs = delayCs;
  return f;
}

DecodedPicture Decode(const Bytes& bytes, QSize target = QSize(8, 8)) {
  return DecodePictureBytes(AsBytes(bytes), target);
}

TEST(GifAnimation, FramesChangeWithTheirDelaysAndWrap) {
  const Bytes gif = MakeGif(8, 8, kPalette, {Solid(1, 0), Solid(2, 1), Solid(3, 5)}, 0);
  // Through the resampler as well as one to one.
  for (const QSize target : {QSize(8, 8), QSize(20, 12)}) {
    DecodedPicture picture = Decode(gif, target);
    ASSERT_FALSE(picture.image.isNull());
    ASSERT_NE(picture.animation, nullptr);
    EXPECT_EQ(picture.image.size(), target);
    EXPECT_EQ(Rgb(picture.image, 4, 4), kRed);
    EXPECT_EQ(picture.delayMs, 100);  // 0 cs
    // The red frame was already handed out as the image, so the steps begin with green. The third
    // call comes round to red, reports the wrap and gives red's own delay again.
    struct Step {
      uint32_t colour;
      int delayMs;
      bool wrapped;
    } steps[] = {{kGreen, 100, false}, {kBlue, 50, false}, {kRed, 100, true}, {kGreen, 100, false}};
    for (const Step& s : steps) {
      int delay = -1;
      // Starts as the opposite of what is expected, so a call that leaves it untouched fails.
      bool wrapped = !s.wrapped;
      const QImage frame = picture.animation->NextFrame(&delay, &wrapped);
      ASSERT_EQ(frame.size(), target);
      EXPECT_EQ(Rgb(frame, 4, 4), s.colour);
      EXPECT_EQ(delay, s.delayMs);
      EXPECT_EQ(wrapped, s.wrapped);
    }
  }
}

TEST(GifAnimation, LoopCountAsBrowsersPlayIt) {
  // The file stores the repeats after the first showing, hence one play more than written: 1 gives
  // 2, and 65535 gives 65536, which no longer fits 16 bits. 0 stays 0, for ever, and a file
  // without the block plays once.
  struct Case {
    int written;  // -1: no NETSCAPE2.0 block
    int plays;
  } cases[] = {{-1, 1}, {0, 0}, {1, 2}, {3, 4}, {65535, 65536}};
  for (const Case& c : cases) {
    const DecodedPicture picture = Decode(MakeGif(8, 8, kPalette, {Solid(1, 10), Solid(2, 10)}, c.written));
    ASSERT_NE(picture.animation, nullptr);
    EXPECT_EQ(picture.animation->LoopCount(), c.plays) << c.written;
  }
}

TEST(GifAnimation, SingleFrameHasNoAnimation) {
  const DecodedPicture picture = Decode(MakeGif(8, 8, kPalette, {Solid(4, 10)}, 0));
  ASSERT_FALSE(picture.image.isNull());
  EXPECT_EQ(Rgb(picture.image, 0, 0), kWhite);
  EXPECT_EQ(picture.animation, nullptr);
}

TEST(GifAnimation, DisposalAndTransparency) {
  // 1: red, its left column transparent over the black start.
  GifFrame first{0, 0, 8, 8, [](int x, int) { return x == 0 ? 0 : 1; }};
  first.transparent = 0;
  // 2: a green square, cleared to the background (black) afterwards.
  GifFrame second{2, 2, 4, 4, [](int, int) { return 2; }};
  second.disposal = DISPOSE_BACKGROUND;
  // 3: a blue corner, put back as it was afterwards.
  GifFrame third{0, 0, 2, 2, [](int, int) { return 3; }};
  third.disposal = DISPOSE_PREVIOUS;
  // 4: all transparent: shows what is under it.
  GifFrame fourth{6, 6, 2, 2, [](int, int) { return 4; }};
  fourth.transparent = 4;
  DecodedPicture picture = Decode(MakeGif(8, 8, kPalette, {first, second, third, fourth}, 0));
  ASSERT_NE(picture.animation, nullptr);
  std::vector<QImage> frames = {picture.image};
  // Callers that need neither the delay nor the wrap may pass null for both.
  for (int i = 0; i < 3; ++i) frames.push_back(picture.animation->NextFrame(nullptr, nullptr));

  // Pixel (3, 3) is green in frame 1 and black in frame 2, cleared after the square. Pixel (1, 1)
  // is blue in frame 2 and red again in frame 3, while (0, 1) returns to black, so the restored
  // corner is what was there and not one colour. Pixel (6, 6) shows red through the transparent
  // frame.
  struct Probe {
    size_t frame;
    int x, y;
    uint32_t colour;
  } probes[] = {
      {0, 0, 0, 0}, {0, 4, 4, kRed},  {1, 3, 3, kGreen}, {1, 0, 5, 0},    {1, 7, 7, kRed},
      {2, 3, 3, 0}, {2, 1, 1, kBlue}, {2, 0, 1, kBlue},  {2, 7, 7, kRed}, {3, 1, 1, kRed},
      {3, 0, 1, 0}, {3, 3, 3, 0},     {3, 7, 7, kRed},   {3, 6, 6, kRed},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(Rgb(frames[p.frame], p.x, p.y), p.colour) << "frame " << p.frame << " at " << p.x << "," << p.y;
  }
}

// Delays of 0 and 1 are raised to 100 ms, while 2 is taken at its word as 20 ms.
TEST(GifAnimation, BrowserDelays) {
  EXPECT_EQ(GifDelayMs(0), 100);
  EXPECT_EQ(GifDelayMs(1), 100);
  EXPECT_EQ(GifDelayMs(2), 20);
  EXPECT_EQ(GifDelayMs(50), 500);
}

TEST(GifAnimation, HugeScreenIsCompositedAtTheTargetSize) {
  // A 20 MP screen, over the canvas limit; the first frame fills its top-left quarter.
  GifFrame frame{0, 0, 10000, 500, [](int, int) { return 1; }};
  // One target pixel covers 200 x 10 screen pixels. The first frame thus ends at 50 x 50, between
  // the probes at 49 and 50, and this corner becomes 2 x 10, so (1, 1) turns green and (3, 3)
  // stays red.
  GifFrame corner{0, 0, 400, 100, [](int, int) { return 2; }};
  const DecodedPicture picture = Decode(MakeGif(20000, 1000, kPalette, {frame, corner}), QSize(100, 100));
  ASSERT_FALSE(picture.image.isNull());
  EXPECT_EQ(Rgb(picture.image, 10, 10), kRed);
  EXPECT_EQ(Rgb(picture.image, 49, 49), kRed);
  EXPECT_EQ(Rgb(picture.image, 50, 50), 0u);
  EXPECT_EQ(Rgb(picture.image, 90, 10), 0u);
  ASSERT_NE(picture.animation, nullptr);
  const QImage next = picture.animation->NextFrame(nullptr, nullptr);
  EXPECT_EQ(Rgb(next, 1, 1), kGreen);
  EXPECT_EQ(Rgb(next, 3, 3), kRed);
}

}  // namespace
}  // namespace kalivue::test
