// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "show/FollowerClock.h"

namespace kalivue::testing {

// A follower's clock that moves only when the test says so, for one
// follower at a time.
class SteppedClock final : public FollowerClock {
 public:
  TimePoint Now() override;
  void Wait(std::span<pollfd> fds, TimePoint due) override;
  // Lets the follower see all that happened so far (at the time it shows),
  // then moves the time on by `step`: returns once the follower has read
  // the new time, done all that came due (and sent what that changed) and
  // waits again. False if it does not come back to wait in time.
  bool Step(std::chrono::milliseconds step);

 private:
  // Moves the time on by `step` and waits for the follower to catch up.
  bool Move(std::chrono::milliseconds step);

  std::mutex mutex_;
  TimePoint now_;
  // Counts the moves, those by nothing too. A thread that has not read the
  // latest is not let wait, so no move goes unseen.
  uint64_t moves_ = 0;
  std::unordered_map<std::thread::id, uint64_t> seen_;
  std::vector<int> waiting_;  // an eventfd for each thread in Wait
  uint64_t waitedAfter_ = 0;  // the latest move a thread began to wait after
};

}  // namespace kalivue::testing
