// SPDX-License-Identifier: GPL-3.0-or-later
#include "SteppedClock.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "EventLoop.h"

namespace kalivue::testing {

// Lets a test move time for a follower thread. The thread blocks in poll() with no timeout, on its
// own descriptors and an eventfd that Move() signals after changing the time. Now() notes the
// latest move the thread has read, and Wait() returns at once while one is unread, so the thread
// must read the time before it can block.
FollowerClock::TimePoint SteppedClock::Now() {
  const std::lock_guard lock(mutex_);
  seen_[std::this_thread::get_id()] = moves_;
  return now_;
}

void SteppedClock::Wait(std::span<pollfd> fds, TimePoint due) {
  const int wake = eventfd(0, EFD_CLOEXEC);
  {
    const std::lock_guard lock(mutex_);
    if (due <= now_ || seen_[std::this_thread::get_id()] != moves_) {
      close(wake);
      return;
    }
    waiting_.push_back(wake);
    waitedAfter_ = moves_;
  }
  std::vector<pollfd> all(fds.begin(), fds.end());
  all.push_back({wake, POLLIN, 0});
  poll(all.data(), all.size(), -1);
  std::copy_n(all.begin(), fds.size(), fds.begin());
  {
    const std::lock_guard lock(mutex_);
    // Taken off the list under the lock before it is closed, so Move() cannot write to a closed or
    // reused descriptor.
    std::erase(waiting_, wake);
  }
  close(wake);
}

bool SteppedClock::Step(std::chrono::milliseconds step) { return Move({}) && Move(step); }

bool SteppedClock::Move(std::chrono::milliseconds step) {
  uint64_t move = 0;
  {
    const std::lock_guard lock(mutex_);
    now_ += step;
    move = ++moves_;
    const uint64_t one = 1;
    for (const int wake : waiting_) [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof one);
  }
  return test::WaitUntil([&] {
    const std::lock_guard lock(mutex_);
    return waitedAfter_ >= move;
  });
}

}  // namespace kalivue::testing
