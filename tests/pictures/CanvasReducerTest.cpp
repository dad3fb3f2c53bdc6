// SPDX-License-Identifier: GPL-3.0-or-later
// An animation's canvas reduced again only where a frame changed it comes
// out as the whole canvas reduced at once, and costs what the frame reaches.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cstdint>
#include <vector>

#include "pictures/PictureLimits.h"
#include "pictures/Resample.h"

namespace kalivue {
namespace {

QImage WholeReduction(const std::vector<uint32_t>& canvas, int width, int height, QSize target) {
  QImage image = BlackImage(target.width(), target.height());
  RowResampler resampler(width, height, &image);
  for (int y = 0; y < height; ++y) resampler.PushRow(&canvas[static_cast<size_t>(y) * width]);
  resampler.Finish();
  return image;
}

// Enlarged, reduced by a few taps and by many (the resampler's two ways of
// summing rows), kept, and mixed.
TEST(CanvasReducer, EachUpdateMatchesTheWholeCanvasReduced) {
  struct Case {
    int width, height;
    QSize target;
  };
  const Case cases[] = {{40, 30, {97, 61}}, {90, 70, {37, 29}}, {300, 200, {11, 9}},
                        {50, 40, {50, 40}}, {64, 500, {97, 3}}, {120, 30, {7, 61}}};
  QRandomGenerator random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " to " << c.target.width() << "x"
                                    << c.target.height());
    std::vector<uint32_t> canvas(static_cast<size_t>(c.width) * c.height, 0);
    QImage reduced = BlackImage(c.target.width(), c.target.height());
    CanvasReducer reducer(c.width, c.height, &reduced);
    for (int step = 0; step < 12; ++step) {
      const int x = random.bounded(c.width), y = random.bounded(c.height);
      const QRect changed(x, y, 1 + random.bounded(c.width - x), 1 + random.bounded(c.height - y));
      for (int row = changed.top(); row <= changed.bottom(); ++row) {
        for (int col = changed.left(); col <= changed.right(); ++col) {
          canvas[static_cast<size_t>(row) * c.width + col] = random.generate();
        }
      }
      reducer.Update(changed, [&](int row, int, int) { return &canvas[static_cast<size_t>(row) * c.width]; });
      ASSERT_TRUE(reduced == WholeReduction(canvas, c.width, c.height, c.target)) << "step " << step;
    }
  }
}

// A 64 x 48 frame at the top of a 64 x 1,376,304 canvas shown 1 x 1080:
// only the rows under the first output rows are read, not the 88 million
// pixels of the canvas.
TEST(CanvasReducer, AFrameOnATallCanvasReadsOnlyWhatItsOutputRowsReach) {
  const int width = 64, height = 1376304;
  std::vector<uint32_t> frameRow(width, 0xffffff), blank(width, 0);
  QImage reduced = BlackImage(1, 1080);
  CanvasReducer reducer(width, height, &reduced);
  reducer.Update(QRect(0, 0, width, 48), [&](int y, int, int) { return y < 48 ? frameRow.data() : blank.data(); });
  EXPECT_LT(reducer.PixelsRead(), 4 * 1274 * width);
  // Rows known to be black are not read at all, and change nothing.
  const QImage before = reduced.copy();
  QImage again = BlackImage(1, 1080);
  CanvasReducer skipping(width, height, &again);
  skipping.Update(QRect(0, 0, width, 48), [&](int y, int, int) { return y < 48 ? frameRow.data() : nullptr; });
  EXPECT_EQ(skipping.PixelsRead(), 48 * width);
  EXPECT_TRUE(again == before);
  EXPECT_NE(reduced.pixel(0, 0), 0xff000000u);
  EXPECT_EQ(reduced.pixel(0, 5), 0xff000000u);
}

}  // namespace
}  // namespace kalivue
