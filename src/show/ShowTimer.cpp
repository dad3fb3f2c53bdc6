// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/ShowTimer.h"

#include <QTimer>

namespace kalivue {
namespace {

// Drives Timer1 from a QTimer: a changed interval or switch passes through Restart, which begins a
// full countdown again, and each expiry comes back through the stored function to OnTimer.
class QtTimerBackend final : public TimerBackend {
 public:
  QtTimerBackend() {
    // The default coarse timer may fire 5% late: 7 s would become 7.35 s.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (fire_) fire_();
    });
  }
  void Start(int ms, std::function<void()> fire) override {
    fire_ = std::move(fire);
    timer_.start(ms);
  }
  void Stop() override { timer_.stop(); }

 private:
  QTimer timer_;
  std::function<void()> fire_;
};

}  // namespace

std::unique_ptr<TimerBackend> MakeQtTimerBackend() { return std::make_unique<QtTimerBackend>(); }

ShowTimer::ShowTimer(std::unique_ptr<TimerBackend> backend, int interval)
    : backend_(std::move(backend)), interval_(interval) {}

void ShowTimer::SetInterval(int ms) {
  // An equal value must not restart the countdown: 7000 set again after 3 s still ticks 4 s later.
  if (ms == interval_) return;
  interval_ = ms;
  Restart();
}

void ShowTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void ShowTimer::Restart() {
  backend_->Stop();
  // A QTimer started with 0 would fire on every pass of the event loop.
  if (enabled_ && interval_ > 0)
    backend_->Start(interval_, [this] {
      // Read at each expiry, so a handler set after the start still gets the ticks.
      if (OnTimer) OnTimer();
    });
}

}  // namespace kalivue
