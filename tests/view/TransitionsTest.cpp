// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "view/Transitions.h"

namespace kalivue {
namespace {

constexpr QRgb kOld = 0xffff0000;  // red
constexpr QRgb kNew = 0xff0000ff;  // blue
constexpr std::uint32_t kSeed = 12345;

QImage Solid(QRgb colour, int w = 64, int h = 48) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

int CountNew(const QImage& frame) {
  int count = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) count += frame.pixel(x, y) == kNew;
  return count;
}

TEST(Transitions, TableHoldsTheKindsInNumberOrder) {
  const auto kinds = TransitionKinds();
  ASSERT_EQ(kinds.size(), static_cast<size_t>(kTransitionKindCount));
  for (int i = 0; i < kTransitionKindCount; ++i) EXPECT_EQ(kinds[static_cast<size_t>(i)].number, i);
  EXPECT_STREQ(kinds[0].name, "box in");
  EXPECT_STREQ(kinds[12].name, "random dissolve");
  EXPECT_STREQ(kinds[22].name, "random bars vertical");
}

TEST(Transitions, EveryKindStartsOnTheOldFrameAndEndsOnTheNew) {
  const QImage from = Solid(kOld), to = Solid(kNew);
  for (const TransitionKind& kind : TransitionKinds()) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(RenderTransition(from, to, kind.number, 0.0, kSeed), from);
    EXPECT_EQ(RenderTransition(from, to, kind.number, 1.0, kSeed), to);
    // Just short of the end, the new frame covers nearly everything.
    EXPECT_GT(CountNew(RenderTransition(from, to, kind.number, 0.999, kSeed)), 64 * 48 * 95 / 100);
  }
}

TEST(Transitions, EveryKindOnlyGrowsAndIsPure) {
  const QImage from = Solid(kOld), to = Solid(kNew);
  for (const TransitionKind& kind : TransitionKinds()) {
    SCOPED_TRACE(kind.name);
    const QImage early = RenderTransition(from, to, kind.number, 0.3, kSeed);
    const QImage late = RenderTransition(from, to, kind.number, 0.7, kSeed);
    EXPECT_GT(CountNew(early), 0);
    EXPECT_LT(CountNew(late), 64 * 48);
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (early.pixel(x, y) == kNew) {
          ASSERT_EQ(late.pixel(x, y), kNew) << x << "," << y;
        }
      }
    }
    EXPECT_EQ(RenderTransition(from, to, kind.number, 0.3, kSeed), early);
  }
}

TEST(Transitions, AdvancingAFrameGivesTheSameFrameAsRenderingItWhole) {
  QImage from(97, 61, QImage::Format_RGB32), to(97, 61, QImage::Format_RGB32);
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 97; ++x) {
      from.setPixel(x, y, qRgb(x, y, 0));
      to.setPixel(x, y, qRgb(y, x, 255));
    }
  RevealMask mask;
  for (const TransitionKind& kind : TransitionKinds()) {
    SCOPED_TRACE(kind.name);
    QImage frame = RenderTransition(from, to, kind.number, 0.25, kSeed);
    double since = 0.25;
    for (double progress : {0.5, 0.5, 0.8, 1.0}) {
      const QImage before = frame;
      AdvanceTransition(to, kind.number, since, progress, kSeed, frame, mask);
      EXPECT_EQ(frame, RenderTransition(from, to, kind.number, progress, kSeed)) << progress;
      // The mask, which is all the view sends to the screen, is exactly what
      // changed, each pixel once, in order of the rectangles' tops.
      std::vector<int> covered(97 * 61, 0);
      for (size_t i = 0; i < mask.size(); ++i) {
        if (i > 0) {
          ASSERT_LE(mask[i - 1].top(), mask[i].top());
        }
        for (int y = mask[i].top(); y <= mask[i].bottom(); ++y)
          for (int x = mask[i].left(); x <= mask[i].right(); ++x) ++covered[static_cast<size_t>(y * 97 + x)];
      }
      for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x)
          ASSERT_EQ(covered[static_cast<size_t>(y * 97 + x)], before.pixel(x, y) != frame.pixel(x, y) ? 1 : 0)
              << progress << " at " << x << "," << y;
      since = progress;
    }
  }
}

struct Shape {
  int kind;
  std::vector<QPoint> fresh;  // where the new frame shows at half way
  std::vector<QPoint> stale;  // where the old one still shows
};

// 64 x 48 frames at progress 0.5.
const Shape kShapes[] = {
    {0, {{1, 1}, {62, 46}, {8, 24}}, {{32, 24}, {20, 14}}},  // box in: border new, centre old
    {1, {{32, 24}, {20, 14}}, {{1, 1}, {62, 46}}},           // box out
    {2, {{1, 1}, {62, 46}}, {{32, 24}, {45, 24}}},           // circle in: corners first
    {3, {{32, 24}, {40, 24}}, {{1, 1}, {62, 1}}},            // circle out: centre first
    {4, {{32, 40}}, {{32, 8}}},                              // wipe up
    {5, {{32, 8}}, {{32, 40}}},                              // wipe down
    {6, {{8, 24}, {30, 24}}, {{34, 24}, {56, 24}}},          // wipe right: left half new
    {7, {{56, 24}, {34, 24}}, {{8, 24}, {30, 24}}},          // wipe left
    {8, {{1, 24}, {7, 24}}, {{5, 24}, {10, 24}}},            // vertical blinds, half open
    {9, {{32, 0}, {32, 5}}, {{32, 3}, {32, 8}}},             // horizontal blinds, half open
    {10, {{2, 2}, {8, 7}}, {{8, 2}, {2, 7}}},                // checkerboard across: rows offset
    {11, {{2, 2}, {8, 7}}, {{2, 7}, {8, 2}}},                // checkerboard down: columns offset
    {13, {{2, 24}, {61, 24}}, {{32, 24}}},                   // split vertical in
    {14, {{32, 24}}, {{2, 24}, {61, 24}}},                   // split vertical out
    {15, {{32, 2}, {32, 45}}, {{32, 24}}},                   // split horizontal in
    {16, {{32, 24}}, {{32, 2}, {32, 45}}},                   // split horizontal out
    {17, {{62, 1}}, {{1, 46}}},                              // strips left down: from the top right
    {18, {{62, 46}}, {{1, 1}}},                              // strips left up: from the bottom right
    {19, {{1, 1}}, {{62, 46}}},                              // strips right down: from the top left
    {20, {{1, 46}}, {{62, 1}}},                              // strips right up: from the bottom left
};

TEST(Transitions, HalfWayShowsTheShapeOfEachKind) {
  const QImage from = Solid(kOld), to = Solid(kNew);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(TransitionKinds()[static_cast<size_t>(shape.kind)].name);
    const QImage frame = RenderTransition(from, to, shape.kind, 0.5, kSeed);
    for (QPoint p : shape.fresh) EXPECT_EQ(frame.pixel(p), kNew) << p.x() << "," << p.y();
    for (QPoint p : shape.stale) EXPECT_EQ(frame.pixel(p), kOld) << p.x() << "," << p.y();
  }
}

TEST(Transitions, RandomKindsRevealAboutTheirShareInAPatternOfTheSeed) {
  const QImage from = Solid(kOld, 640, 480), to = Solid(kNew, 640, 480);
  for (int kind : {12, 21, 22}) {
    SCOPED_TRACE(TransitionKinds()[static_cast<size_t>(kind)].name);
    const QImage half = RenderTransition(from, to, kind, 0.5, kSeed);
    const double share = CountNew(half) / (640.0 * 480.0);
    EXPECT_GT(share, 0.4);
    EXPECT_LT(share, 0.6);
    EXPECT_NE(RenderTransition(from, to, kind, 0.5, kSeed + 1), half);
  }
  // Bars are whole lines: each row (horizontal) or column (vertical) is one colour.
  const QImage rows = RenderTransition(from, to, 21, 0.5, kSeed);
  for (int y = 0; y < 480; ++y) ASSERT_EQ(rows.pixel(0, y), rows.pixel(639, y));
  const QImage columns = RenderTransition(from, to, 22, 0.5, kSeed);
  for (int x = 0; x < 640; ++x) ASSERT_EQ(columns.pixel(x, 0), columns.pixel(x, 479));
}

TEST(Transitions, KeepsEveryPixelOfBothFrames) {
  // Frames with detail: the result takes each pixel from one frame or the
  // other, at the same place.
  QImage from(97, 61, QImage::Format_RGB32), to(97, 61, QImage::Format_RGB32);
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 97; ++x) {
      from.setPixel(x, y, qRgb(x, y, 0));
      to.setPixel(x, y, qRgb(x, y, 255));
    }
  QImage out;
  RevealMask mask;
  for (const TransitionKind& kind : TransitionKinds()) {
    SCOPED_TRACE(kind.name);
    RenderTransition(from, to, kind.number, 0.42, kSeed, out, mask);
    ASSERT_EQ(out.size(), from.size());
    for (int y = 0; y < 61; ++y)
      for (int x = 0; x < 97; ++x) {
        const QRgb p = out.pixel(x, y);
        ASSERT_TRUE(p == from.pixel(x, y) || p == to.pixel(x, y)) << x << "," << y;
      }
  }
}

TEST(Transitions, MismatchedFramesEndOnTheNewOne) {
  const QImage to = Solid(kNew);
  EXPECT_EQ(RenderTransition(Solid(kOld, 10, 10), to, 6, 0.5, kSeed), to);
  EXPECT_EQ(RenderTransition(Solid(kOld), to, 99, 0.5, kSeed), to);
}

}  // namespace
}  // namespace kalivue
