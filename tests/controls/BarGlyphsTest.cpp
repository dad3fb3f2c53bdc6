// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/BarGlyphs.h"

#include <gtest/gtest.h>

#include <QImage>

namespace kalivue {
namespace {

using Kind = BarGlyphs::Kind;

// The horizontal centre of mass of the yellow pixels.
double YellowCentre(const QImage& image) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() > 200 && c.red() > 200 && c.green() > 200 && c.blue() < 60) {
        sum += x;
        ++count;
      }
    }
  // No yellow at all gives -1, outside the picture. Two such pictures add up to -2 and fail the
  // mirror check.
  return count ? sum / count : -1;
}

TEST(BarGlyphsTest, PicturesAreThirtyPixelsOnATransparentBackgroundAtEachRatio) {
  for (Kind kind : {Kind::First, Kind::Previous, Kind::Next, Kind::Last, Kind::Music})
    for (qreal ratio : {1.0, 2.0}) {
      const QImage image = BarGlyphs::Draw(kind, ratio).toImage();
      // The first size counts device pixels and the second logical ones: at ratio 2 the image is
      // 60 by 60 but still takes up 30 by 30 in the layout.
      EXPECT_EQ(image.size(), QSize(30, 30) * ratio);
      EXPECT_EQ(image.deviceIndependentSize(), QSizeF(30, 30));
      EXPECT_EQ(image.pixelColor(0, image.height() - 1).alpha(), 0);
      EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    }
}

TEST(BarGlyphsTest, ArrowsPointTheRightWay) {
  // A triangle is heavier at its base: a left-pointing arrow's yellow sits
  // right of the centre, and the bar at the far end pulls it back.
  const double previous = YellowCentre(BarGlyphs::Draw(Kind::Previous).toImage());
  const double next = YellowCentre(BarGlyphs::Draw(Kind::Next).toImage());
  EXPECT_GT(previous, 15);
  EXPECT_LT(next, 15);
  // Mirroring sends column x to 29 - x, so the two centres add up to 29, for example 17 and 12.
  EXPECT_NEAR(previous + next, 29, 1.0) << "mirror images";
  const double first = YellowCentre(BarGlyphs::Draw(Kind::First).toImage());
  const double last = YellowCentre(BarGlyphs::Draw(Kind::Last).toImage());
  EXPECT_NEAR(first + last, 29, 1.0) << "mirror images";
  EXPECT_LT(first, previous);
}

TEST(BarGlyphsTest, DisabledIconIsGreyed) {
  for (Kind kind : {Kind::Next, Kind::Music}) {
    const QIcon icon = BarGlyphs::Icon(kind);
    const QImage disabled = icon.pixmap(QSize(30, 30), 1.0, QIcon::Disabled).toImage();
    int opaque = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) {
        const QColor c = disabled.pixelColor(x, y);
        // Mostly transparent edge pixels are left out, since their colour hardly shows and is
        // imprecise.
        if (c.alpha() < 128) continue;
        ++opaque;
        // Grey has three nearly equal channels. Full yellow would differ by 255 between red and
        // blue.
        EXPECT_LE(std::abs(c.red() - c.blue()), 40) << x << "," << y;
        EXPECT_LE(std::abs(c.green() - c.blue()), 40) << x << "," << y;
      }
    // Without this count an empty picture would pass, as the loop would have compared nothing.
    EXPECT_GT(opaque, 20);
  }
}

}  // namespace
}  // namespace kalivue
