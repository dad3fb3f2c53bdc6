// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "show/ShowTimer.h"

namespace kalivue::testing {

// A clock that moves only when the test says so. Timers made from it fire,
// in due order, as Advance() passes their deadlines.
class ManualClock {
 public:
  std::unique_ptr<TimerBackend> MakeBackend();
  void Advance(long long ms);
  long long Now() const { return now_; }

 private:
  friend class ManualTimerBackend;
  struct Countdown {
    long long due = 0;
    int period = 0;
    bool running = false;
    std::function<void()> fire;
  };
  std::vector<std::weak_ptr<Countdown>> countdowns_;
  long long now_ = 0;
};

}  // namespace kalivue::testing
