// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/MoveTimer.h"

#include "AboutTestUtil.h"
#include "EventLoop.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QWidget>

#include <vector>

namespace kalivue {
namespace {

using test::DeliverPosted;
using test::PumpUntil;
using testing::StepWatch;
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
  // Where the memo stands as each step arrives: the worker moves nothing by
  // itself, only the UI thread's handling of a step does.
  std::vector<int> topsOnArrival;
  QElapsedTimer sinceFirstStep;
  StepWatch watch(w.memo, [&] {
    if (topsOnArrival.empty()) sinceFirstStep.start();
    topsOnArrival.push_back(w.memo->y());
    return true;
  });
  ASSERT_TRUE(scroller->Resume());
  ASSERT_TRUE(PumpUntil([&] { return w.memo->y() <= 161 - 3 * 2; }));
  ASSERT_GE(topsOnArrival.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(topsOnArrival[i], 161 - 2 * static_cast<int>(i)) << i;
  // Three steps, two pauses of 50 ms between them at the least.
  EXPECT_GE(sinceFirstStep.elapsed(), 2 * MoveTimer::Pause.count());

  scroller->Terminate();
  EXPECT_TRUE(scroller->WaitFinished(std::chrono::milliseconds(2000)));
  // A step still queued when the worker left arrives now and does nothing.
  const int stoppedAt = w.memo->y();
  DeliverPosted();
  EXPECT_EQ(w.memo->y(), stoppedAt);
  EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threadsBefore; }));
}

TEST(MoveTimer, StopWhileAStepWaitsForABusyUiThread) {
  PanelAndMemo w;
  const auto scroller = MoveTimer::Create(w.memo, &w.panel);
  // The first step waits for the UI thread, which is busy right here:
  // stopping must let the worker go without the UI thread's help, and the
  // step, arriving after the stop, must do nothing.
  bool workerLeft = false;
  StepWatch watch(w.memo, [&] {
    scroller->Terminate();
    workerLeft = scroller->WaitFinished(std::chrono::milliseconds(2000));
    return true;
  });
  ASSERT_TRUE(scroller->Resume());
  ASSERT_TRUE(PumpUntil([&] { return scroller->Terminated(); }));
  EXPECT_TRUE(workerLeft);
  EXPECT_EQ(w.memo->y(), 161);
}

TEST(MoveTimer, MemoDestroyedWithAStepQueued) {
  auto w = std::make_unique<PanelAndMemo>();
  const auto scroller = MoveTimer::Create(w->memo, &w->panel);
  ASSERT_TRUE(scroller->Resume());
  ASSERT_TRUE(PumpUntil([&] { return w->memo->y() < 161; }));
  // The UI thread takes no events until the worker has queued its next
  // step, so the step is still queued when the memo goes.
  const int top = w->memo->y();
  ASSERT_TRUE(test::WaitUntil([&] { return scroller->StepQueued(); }));
  EXPECT_EQ(w->memo->y(), top);
  scroller->Terminate();
  w.reset();
  EXPECT_TRUE(scroller->WaitFinished(std::chrono::milliseconds(2000)));
  DeliverPosted();
  // The step went with the memo: nothing but the test holds the scroller.
  EXPECT_TRUE(PumpUntil([&] { return scroller.use_count() == 1; }));
}

}  // namespace
}  // namespace kalivue
