// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

namespace kalivue {

// What actually counts time for the show timer: a precise QTimer in the
// program, a clock stepped by hand in tests.
class TimerBackend {
 public:
  virtual ~TimerBackend() = default;
  // Starts (or restarts) a repeating countdown of `ms`; each expiry calls `fire`.
  virtual void Start(int ms, std::function<void()> fire) = 0;
  virtual void Stop() = 0;
};

std::unique_ptr<TimerBackend> MakeQtTimerBackend();

// Timer1's interval in the form's design. Not a delay of the show: the show
// sets its own interval before it first starts the timer.
inline constexpr int kTimer1DesignInterval = 10000;

// Timer1. Setting Interval or Enabled to a different value restarts the
// countdown; the same value changes nothing; an interval of 0 gives no ticks.
class ShowTimer {
 public:
  explicit ShowTimer(std::unique_ptr<TimerBackend> backend = MakeQtTimerBackend(),
                     int interval = kTimer1DesignInterval);

  int Interval() const { return interval_; }
  bool Enabled() const { return enabled_; }
  void SetInterval(int ms);
  void SetEnabled(bool enabled);

  std::function<void()> OnTimer;

 private:
  void Restart();

  std::unique_ptr<TimerBackend> backend_;
  int interval_;
  bool enabled_ = false;
};

}  // namespace kalivue
