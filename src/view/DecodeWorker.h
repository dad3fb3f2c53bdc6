// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

class QObject;

namespace kalivue {

// One thread that runs decode jobs in the order they are posted, and hands
// their results to its owner's thread.
//
// Threads: Post, Clear and the destructor are called on the owner's thread
// (the UI thread); jobs run on the worker's thread, one at a time. A job
// owns whatever it uses (copies, shared_ptr), never the owner: it returns
// the hand-back, which is posted to `owner` and runs on the owner's thread,
// unless the worker has been destroyed before the job returned. The worker's
// state lives in a block that the thread shares (Shared, its mutex guarding
// the queue, the stop flag and the busy flag), so the destructor waits for a
// job under way a moment only: a decode stuck in the kernel on a share that
// stopped answering is left behind, and ends the day it returns, touching
// nothing of the owner.
class DecodeWorker {
 public:
  // What runs on the owner's thread with a job's result; may be empty.
  using HandBack = std::function<void()>;
  using Job = std::function<HandBack()>;
  enum class Priority {
    Show,   // the UI thread's own
    Ahead,  // below it: work done ahead never costs a transition frame
  };

  DecodeWorker(QObject* owner, Priority priority);
  ~DecodeWorker();
  DecodeWorker(const DecodeWorker&) = delete;
  DecodeWorker& operator=(const DecodeWorker&) = delete;

  void Post(Job job);
  // Drops the jobs not started yet.
  void Clear();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace kalivue
