// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/MoveTimer.h"

#include <QMetaObject>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace kalivue {

namespace {

// Two levels above normal, like the highest priority short of real time.
// Lowering the nice value needs CAP_SYS_NICE or a generous RLIMIT_NICE, which
// an ordinary user seldom has: failure is expected and harmless, the credits
// then scroll at normal priority.
void RaisePriority() {
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, tid);
  if (errno == 0) {
    (void)::setpriority(PRIO_PROCESS, tid, nice - 2);
  }
}

}  // namespace

std::shared_ptr<MoveTimer> MoveTimer::Create(QWidget* memo, QWidget* panel) {
  return std::shared_ptr<MoveTimer>(new MoveTimer(memo, panel));
}

MoveTimer::MoveTimer(QWidget* memo, QWidget* panel) : memo_(memo), panel_(panel), postTarget_(memo) {}

bool MoveTimer::Resume() {
  {
    std::lock_guard lock(mutex_);
    if (running_ || terminated_) {
      return false;
    }
    running_ = true;
  }
  try {
    std::thread([self = shared_from_this()] { self->Execute(); }).detach();
  } catch (const std::system_error&) {
    std::lock_guard lock(mutex_);
    running_ = false;
    return false;
  }
  return true;
}

void MoveTimer::Terminate() {
  terminated_ = true;
  {
    std::lock_guard lock(mutex_);
    postTarget_ = nullptr;
  }
  wake_.notify_all();
}

bool MoveTimer::WaitFinished(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return wake_.wait_for(lock, timeout, [this] { return !running_; });
}

void MoveTimer::ScrollStep() {
  if (terminated_ || !memo_ || !panel_) {
    return;
  }
  const int height = panel_->height();
  int t = memo_->y() - StepPixels;
  if (t < -height) {
    t = height;
  }
  memo_->move(memo_->x(), t);
}

void MoveTimer::Execute() {
  RaisePriority();
  while (!terminated_) {
    if (!Synchronize()) {
      break;
    }
    std::unique_lock lock(mutex_);
    // The pause ends early on a stop request, so a closed box leaves no
    // thread behind for longer than it takes to wake up.
    if (wake_.wait_for(lock, Pause, [this] { return terminated_.load(); })) {
      break;
    }
  }
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  wake_.notify_all();
}

bool MoveTimer::Synchronize() {
  std::unique_lock lock(mutex_);
  if (terminated_ || postTarget_ == nullptr) {
    return false;
  }
  stepDone_ = false;
  // Posting under the lock keeps Terminate (which clears postTarget_ before
  // the widget can go) from racing with it. A call still queued when the
  // memo is destroyed is dropped by Qt.
  QMetaObject::invokeMethod(
      postTarget_,
      [self = shared_from_this()] {
        self->ScrollStep();
        self->StepDone();
      },
      Qt::QueuedConnection);
  stepQueued_ = true;
  wake_.wait(lock, [this] { return stepDone_ || terminated_.load(); });
  stepQueued_ = false;
  return !terminated_;
}

bool MoveTimer::StepQueued() const {
  std::lock_guard lock(mutex_);
  return stepQueued_;
}

void MoveTimer::StepDone() {
  {
    std::lock_guard lock(mutex_);
    stepDone_ = true;
    stepQueued_ = false;
  }
  wake_.notify_all();
}

}  // namespace kalivue
