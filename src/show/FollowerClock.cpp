// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/FollowerClock.h"

#include <algorithm>
#include <climits>

namespace kalivue {
namespace {

class SystemClock final : public FollowerClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }

  void Wait(std::span<pollfd> fds, TimePoint due) override {
    int timeout = -1;
    if (due != TimePoint::max()) {
      // A millisecond more: poll rounds down, and waking just before `due`
      // would find nothing due yet.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Now()).count() + 1;
      timeout = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
    }
    poll(fds.data(), fds.size(), timeout);
  }
};

}  // namespace

std::shared_ptr<FollowerClock> SystemFollowerClock() {
  static const std::shared_ptr<FollowerClock> clock = std::make_shared<SystemClock>();
  return clock;
}

}  // namespace kalivue
