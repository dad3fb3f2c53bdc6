// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/DecodeWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QObject>

#include "EventLoop.h"

namespace kalivue {
namespace {

using test::PumpUntil;

TEST(DecodeWorker, RunsJobsInOrderOffTheUiThreadAndHandsBackOnIt) {
  QObject owner;
  std::vector<int> handedBack;
  std::atomic<bool> jobOnUiThread = false;
  const auto ui = std::this_thread::get_id();
  {
    DecodeWorker worker(&owner, DecodeWorker::Priority::Show);
    for (int i = 0; i < 3; ++i) {
      worker.Post([&, i]() -> DecodeWorker::HandBack {
        if (std::this_thread::get_id() == ui) jobOnUiThread = true;
        return [&, i] {
          EXPECT_EQ(std::this_thread::get_id(), ui);
          handedBack.push_back(i);
        };
      });
    }
    ASSERT_TRUE(PumpUntil([&] { return handedBack.size() == 3; }));
  }
  EXPECT_EQ(handedBack, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(jobOnUiThread);
}

// A decode stuck in the kernel (a share that stopped answering) holds the
// worker's end a moment only; once it returns at last, its result reaches
// nobody.
TEST(DecodeWorker, AStuckJobIsLeftBehindAndItsResultDropped) {
  QObject owner;
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto started = std::make_shared<std::atomic<bool>>(false);
  auto token = std::make_shared<int>(0);
  bool handedBack = false;
  bool laterJobRan = false;
  auto worker = std::make_unique<DecodeWorker>(&owner, DecodeWorker::Priority::Ahead);
  worker->Post([release, started, token, &handedBack]() -> DecodeWorker::HandBack {
    started->store(true);
    while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return [token, &handedBack] { handedBack = true; };
  });
  worker->Post([token, &laterJobRan]() -> DecodeWorker::HandBack {
    laterJobRan = true;
    return {};
  });
  ASSERT_TRUE(PumpUntil([&] { return started->load(); }));
  // Were the end to wait for the job, it would come once the share answers.
  std::thread answers([release] {
    for (int ms = 0; ms < 3000 && !release->load(); ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    release->store(true);
  });

  QElapsedTimer ending;
  ending.start();
  worker.reset();
  EXPECT_LT(ending.elapsed(), 1000);

  release->store(true);
  answers.join();
  // Every copy of the token gone: the jobs and the hand-back were dropped,
  // none of them waits to be delivered.
  ASSERT_TRUE(PumpUntil([&] {
    test::DeliverPosted();
    return token.use_count() == 1;
  }));
  EXPECT_FALSE(handedBack);
  EXPECT_FALSE(laterJobRan);
}

}  // namespace
}  // namespace kalivue
