// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kalivue {

// The about box's scroller: a worker thread that hands one ScrollStep at a
// time to the UI thread, waits until it has run, then pauses 50 ms.
//
// Threads: Create, Resume, Terminate, ScrollStep and WaitFinished are called
// on the UI thread; Execute runs on the worker; mutex_ guards what they
// share. The worker touches no widget:
// it only posts a queued call to the memo and waits for its answer.
//
// Why not a plain blocking queued call: the UI thread may want the worker gone
// while a step is in flight (the box closes, the program ends). A blocking
// call to a widget being destroyed, or made while the UI thread waits for the
// worker, never returns. So the worker posts the step as a queued call and
// then waits on a condition that is met either by the step's answer or by the
// stop request; Terminate wakes it at once, and a step that arrives after the
// request does nothing. The UI thread never has to wait for the worker, and
// the worker owns itself (a detached thread holding a shared_ptr to its
// state), so it frees itself however it ends.
class MoveTimer : public std::enable_shared_from_this<MoveTimer> {
 public:
  // Made suspended: no thread runs until Resume.
  static std::shared_ptr<MoveTimer> Create(QWidget* memo, QWidget* panel);

  MoveTimer(const MoveTimer&) = delete;
  MoveTimer& operator=(const MoveTimer&) = delete;

  // Starts the worker. Returns false if the system would not give a thread:
  // the credits then simply stand still.
  bool Resume();

  // Sets the stop request and returns at once.
  void Terminate();
  bool Terminated() const { return terminated_.load(); }

  // One step: the memo rises 2 pixels and comes back below the panel once
  // it is wholly above it. Does nothing once the stop request is set.
  void ScrollStep();

  // Waits up to `timeout` for a terminated worker to leave its loop; true
  // when it has (or never started). Safe on the UI thread because a
  // terminated worker waits for nothing.
  bool WaitFinished(std::chrono::milliseconds timeout);

  // Whether a step has been handed to the UI thread and has not run yet:
  // the worker waits for it. Any thread may ask.
  bool StepQueued() const;

  static constexpr int StepPixels = 2;
  static constexpr std::chrono::milliseconds Pause{50};

 private:
  MoveTimer(QWidget* memo, QWidget* panel);

  void Execute();
  // Runs ScrollStep on the UI thread and waits for it; false when stopped.
  bool Synchronize();
  void StepDone();

  QPointer<QWidget> memo_;   // UI thread only
  QPointer<QWidget> panel_;  // UI thread only

  std::atomic<bool> terminated_{false};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  QWidget* postTarget_;      // under mutex_; cleared by Terminate
  bool stepDone_ = false;    // under mutex_
  bool stepQueued_ = false;  // under mutex_
  bool running_ = false;     // under mutex_
};

}  // namespace kalivue
