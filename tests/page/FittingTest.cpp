// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "page/Fitting.h"

namespace kalivue {
namespace {

// Checks how FitPicture sizes and centres a picture on a screen, against a table of worked cases.
// The one test calls it with the picture's size, the screen's size and the full-screen mark, then
// compares the four numbers of the returned Placement separately, so a failure shows which of them
// is off. A picture that fits keeps its size unless the mark is set; a larger one is scaled down
// with its ratio kept.
struct FitCase {
  const char* name;
  int pw, ph, sw, sh;
  bool fullScreen;
  Placement expected;  // width, height, left, top
};

TEST(FitPicture, EveryWorkedExample) {
  // 900 x 1000 on 768 x 1024 goes by height: 1024 high, 1024 * 0.9 = 921.6 rounded to 922 wide,
  // left (768 - 922) / 2 = -77. A negative left is thus a valid result, not to be clamped.
  const FitCase cases[] = {
      {"smaller than the screen", 800, 600, 1024, 768, false, {800, 600, 112, 84}},
      {"as wide, less tall: kept", 1024, 700, 1024, 768, false, {1024, 700, 0, 34}},
      {"as tall: scaled to itself", 1024, 768, 1024, 768, false, {1024, 768, 0, 0}},
      {"one less each way: odd halves truncate", 1023, 767, 1024, 768, false, {1023, 767, 0, 0}},
      {"one wider: scaled wide", 1025, 700, 1024, 768, false, {1024, 699, 0, 34}},
      {"2:1", 2000, 1000, 1024, 768, false, {1024, 512, 0, 128}},
      {"1:2", 1000, 2000, 1024, 768, false, {384, 768, 320, 0}},
      {"wide but too tall once widened", 1100, 1000, 1024, 768, false, {845, 768, 89, 0}},
      {"small", 320, 240, 1024, 768, false, {320, 240, 352, 264}},
      {"small, full screen", 320, 240, 1024, 768, true, {1024, 768, 0, 0}},
      {"square, full screen: counts as wide", 500, 500, 1024, 768, true, {768, 768, 128, 0}},
      {"single-precision ratio: 57 not 58", 184, 1920, 800, 600, false, {57, 600, 371, 0}},
      {"exact half goes to even", 1025, 2048, 1280, 1024, false, {512, 1024, 384, 0}},
      {"screen taller than wide: left below zero", 900, 1000, 768, 1024, false, {922, 1024, -77, 0}},
      {"one pixel", 1, 1, 1024, 768, false, {1, 1, 511, 383}},
      {"one pixel, full screen", 1, 1, 1024, 768, true, {768, 768, 128, 0}},
      {"a thin line", 65535, 1, 1024, 768, false, {1024, 0, 0, 384}},
      {"a very tall line", 1, 65535, 1024, 768, false, {0, 768, 512, 0}},
  };
  for (const auto& c : cases) {
    const Placement p = FitPicture(c.pw, c.ph, c.sw, c.sh, c.fullScreen);
    EXPECT_EQ(p.width, c.expected.width) << c.name;
    EXPECT_EQ(p.height, c.expected.height) << c.name;
    EXPECT_EQ(p.left, c.expected.left) << c.name;
    EXPECT_EQ(p.top, c.expected.top) << c.name;
  }
}

}  // namespace
}  // namespace kalivue
