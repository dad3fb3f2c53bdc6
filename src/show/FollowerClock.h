// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <poll.h>

#include <chrono>
#include <memory>
#include <span>

namespace kalivue {

// The time the folder follower goes by, and its waiting for it: the
// system's steady clock in the program, a clock stepped by hand in tests.
// A file's date is a fact of the file system and is compared with the
// system's own clock whatever the follower's clock is; a test dates a file by
// setting its time.
//
// Threads: called on the follower's thread; a clock given to several
// followers serves them all at once.
class FollowerClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~FollowerClock() = default;
  virtual TimePoint Now() = 0;
  // Returns once one of `fds` can be read or `due` has come, whichever is
  // first; a `due` of TimePoint::max() waits for the fds alone.
  virtual void Wait(std::span<pollfd> fds, TimePoint due) = 0;
};

// The system's steady clock, shared by every follower of the program.
std::shared_ptr<FollowerClock> SystemFollowerClock();

}  // namespace kalivue
