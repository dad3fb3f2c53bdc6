#include "about/MoveTimer.h"

#include "AboutTestUtil.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

namespace kalivue {
namespace {

using testing::Pump;
using testing::PumpUntil;
using testing::ThreadCount;

struct PanelAndMemo {
  QWidget panel;
  QWidget* memo;
  PanelAndMemo() : memo(new QWidget(&panel)) {
    panel.resize(289, 161);
    memo->setGeometry(0, 161, 289, 161);
  }
};

TEST(MoveTimer, StepsRunDownToMinusPanelHeightThenBackBelow) {
  PanelAndMemo w;
  const auto scroller = MoveTimer::Create(w.memo, &w.panel);
  std::vector<int> tops{w.memo->y()};
  for (int i = 0; i < 2 * 162; ++i) {
    scroller->ScrollStep();
    tops.push_back(w.memo->y());
  }
  // 161, 159, ..., -159, -161: 162 positions, then 161 again.
  for (int i = 0; i < 162; ++i) {
    ASSERT_EQ(tops[i], 161 - 2 * i) << i;
  }
  EXPECT_EQ(tops[161], -161);
  EXPECT_EQ(tops[162], 161);
  EXPECT_EQ(tops[163], 159);
  EXPECT_EQ(tops[324], 161);
  for (const int t : tops) {
    EXPECT_GE(t, -161);
  }
}

TEST(MoveTimer, StepReadsThePanelHeightAfresh) {
  PanelAndMemo w;
  const auto scroller = MoveTimer::Create(w.memo, &w.panel);
  w.memo->move(0, -100);
  w.panel.resize(289, 99);
  scroller->ScrollStep();
  EXPECT_EQ(w.memo->y(), 99);
}

TEST(MoveTimer, StepAfterTheStopRequestDoesNothing) {
  PanelAndMemo w;
  const auto scroller = MoveTimer::Create(w.memo, &w.panel);
  scroller->Terminate();
  scroller->ScrollStep();
  EXPECT_EQ(w.memo->y(), 161);
  EXPECT_FALSE(scroller->Resume());
}

TEST(MoveTimer, WorkerMovesTheMemoThroughTheUiThreadAndStopsAtOnce) {
  PanelAndMemo w;
  const int threadsBefore = testing::BaselineThreadCount();
  const auto scroller = MoveTimer::Create(w.memo, &w.panel);
  ASSERT_TRUE(scroller->Resume());
  // The worker moves nothing by itself: only the UI thread's event handling
  // runs the steps.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(w.memo->y(), 161);
  Pump(300);
  // About six steps in 300 ms; a loaded machine may give fewer.
  EXPECT_LT(w.memo->y(), 161 - 2);
  EXPECT_GE(w.memo->y(), 161 - 2 * 10);
  EXPECT_EQ((161 - w.memo->y()) % 2, 0);

  scroller->Terminate();
  EXPECT_TRUE(scroller->WaitFinished(std::chrono::milliseconds(2000)));
  const int stoppedAt = w.memo->y();
  Pump(150);
  EXPECT_EQ(w.memo->y(), stoppedAt);
  EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threadsBefore; }, 2000));
}

TEST(MoveTimer, StopWhileAStepWaitsForABusyUiThread) {
  PanelAndMemo w;
  const auto scroller = MoveTimer::Create(w.memo, &w.panel);
  ASSERT_TRUE(scroller->Resume());
  // The UI thread is busy: the first step is posted and waits. Stopping must
  // still let the worker go without the UI thread's help.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  scroller->Terminate();
  EXPECT_TRUE(scroller->WaitFinished(std::chrono::milliseconds(2000)));
  // The step still queued arrives late and does nothing.
  Pump(50);
  EXPECT_EQ(w.memo->y(), 161);
}

TEST(MoveTimer, MemoDestroyedWithAStepQueued) {
  auto w = std::make_unique<PanelAndMemo>();
  const auto scroller = MoveTimer::Create(w->memo, &w->panel);
  ASSERT_TRUE(scroller->Resume());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  scroller->Terminate();
  w.reset();
  EXPECT_TRUE(scroller->WaitFinished(std::chrono::milliseconds(2000)));
  Pump(20);
}

}  // namespace
}  // namespace kalivue
