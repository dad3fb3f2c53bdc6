// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/FramePool.h"

#include <gtest/gtest.h>

#include <utility>

namespace kalivue {
namespace {

const QSize kSize(64, 48);

TEST(FramePool, HandsBackAFrameItKeptUnlessItIsStillInUse) {
  FramePool pool;
  QImage frame = pool.Take(kSize);
  ASSERT_EQ(frame.size(), kSize);
  ASSERT_EQ(frame.format(), QImage::Format_RGB32);
  const uchar* memory = frame.constBits();
  pool.Recycle(std::move(frame), kSize);
  QImage again = pool.Take(kSize);
  EXPECT_EQ(again.constBits(), memory);

  // Still shown elsewhere: writing into it would change what is shown.
  const QImage shown = again;
  pool.Recycle(std::move(again), kSize);
  EXPECT_NE(pool.Take(kSize).constBits(), shown.constBits());
}

}  // namespace
}  // namespace kalivue
