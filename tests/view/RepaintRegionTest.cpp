// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include "view/RepaintRegion.h"

namespace kalivue {
namespace {

// A dissolve-like scatter: `count` small cells over a 1920 x 1080 frame,
// ordered by their tops.
RevealMask Scatter(int count) {
  RevealMask cells;
  for (int i = 0; i < count; ++i) cells.emplace_back((i * 397) % 1917, i * 1077 / count, 3, 3);
  return cells;
}

QRegion Exact(const RevealMask& rects) {
  QRegion region;
  for (const QRect& r : rects) region += r;
  return region;
}

TEST(RepaintRegion, CoversEveryChangedPixel) {
  struct Case {
    const char* name;
    RevealMask changed;
    double ratio;
  };
  const Case cases[] = {
      {"a band", {QRect(0, 100, 1920, 17)}, 1.0},
      {"a box's four sides",
       {QRect(0, 0, 1920, 8), QRect(0, 8, 10, 1064), QRect(1910, 8, 10, 1064), QRect(0, 1072, 1920, 8)},
       1.0},
      {"many cells", Scatter(2000), 1.0},
      {"a band at 2x", {QRect(0, 101, 1920, 17)}, 2.0},
      {"many cells at 1.5x", Scatter(2000), 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QRegion region = RepaintRegion(c.changed, c.ratio, 128);
    for (const QRect& r : c.changed) {
      const QRect logical =
          QRectF(r.x() / c.ratio, r.y() / c.ratio, r.width() / c.ratio, r.height() / c.ratio).toAlignedRect();
      ASSERT_TRUE(region.contains(logical)) << r.x() << "," << r.y();
    }
  }
}

TEST(RepaintRegion, FewRectanglesGoAsTheyAreAndManyAreJoined) {
  const RevealMask box = {QRect(0, 0, 1920, 8), QRect(0, 8, 10, 1064), QRect(1910, 8, 10, 1064)};
  EXPECT_EQ(RepaintRegion(box, 1.0, 128), Exact(box));  // not the whole screen

  // Many cells: near ones in a band become one piece, far ones stay apart.
  RevealMask near, far;
  for (int i = 0; i < 100; ++i) {
    near.emplace_back(i * 10, 4, 3, 3);
    far.emplace_back(i * 200 % 1900, 4 + i / 10 * 100, 3, 3);
  }
  EXPECT_EQ(RepaintRegion(near, 1.0, 128).rectCount(), 1);
  EXPECT_EQ(RepaintRegion(far, 1.0, 128).rectCount(), 100);
  // Never more than asked, however scattered.
  for (int most : {1, 16, 128})
    for (double ratio : {1.0, 1.5}) EXPECT_LE(RepaintRegion(Scatter(2000), ratio, most).rectCount(), most);
}

TEST(RepaintRegion, PaintingEachAreaLeavesThePaintersClipAsItWas) {
  QImage frame(1920, 1080, QImage::Format_RGB32);
  QPainter painter(&frame);
  // A few rectangles go one by one, many through the region's clip.
  for (const QRegion& region : {Exact({QRect(0, 0, 10, 10), QRect(100, 500, 10, 10)}), Exact(Scatter(2000))}) {
    int painted = 0;
    PaintEachArea(painter, region, [&](const QRect&) { ++painted; });
    EXPECT_GT(painted, 0);
    EXPECT_FALSE(painter.hasClipping());
  }
  painter.setClipRect(QRect(0, 0, 50, 50));
  PaintEachArea(painter, Exact({QRect(0, 0, 10, 10), QRect(100, 500, 10, 10)}), [](const QRect&) {});
  EXPECT_EQ(painter.clipBoundingRect().toRect(), QRect(0, 0, 50, 50));
}

}  // namespace
}  // namespace kalivue
