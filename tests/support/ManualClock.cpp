// SPDX-License-Identifier: GPL-3.0-or-later
#include "ManualClock.h"

#include <limits>

namespace kalivue::testing {

// Timers driven by hand: a backend shares its countdown with the clock, which holds it weakly, so
// the countdown of a destroyed backend no longer locks and is passed over. Advance() runs the
// earliest due handler first, and sets the time to that deadline before the call, so Now() inside
// a handler reads the moment it was due.
class ManualTimerBackend final : public TimerBackend {
 public:
  explicit ManualTimerBackend(ManualClock& clock)
      : clock_(clock), countdown_(std::make_shared<ManualClock::Countdown>()) {
    clock_.countdowns_.push_back(countdown_);
  }
  void Start(int ms, std::function<void()> fire) override {
    countdown_->due = clock_.now_ + ms;
    countdown_->period = ms;
    countdown_->running = true;
    countdown_->fire = std::move(fire);
  }
  void Stop() override { countdown_->running = false; }

 private:
  ManualClock& clock_;
  std::shared_ptr<ManualClock::Countdown> countdown_;
};

std::unique_ptr<TimerBackend> ManualClock::MakeBackend() { return std::make_unique<ManualTimerBackend>(*this); }

void ManualClock::Advance(long long ms) {
  const long long end = now_ + ms;
  for (;;) {
    std::shared_ptr<Countdown> next;
    long long due = std::numeric_limits<long long>::max();
    // The scan starts over after a handler has run, since that handler may start, stop or make
    // timers. Equal deadlines go to the timer made first.
    for (auto& weak : countdowns_)
      if (auto c = weak.lock(); c && c->running && c->due <= end && c->due < due) {
        next = c;
        due = c->due;
      }
    if (!next) break;
    now_ = due;
    next->due = due + next->period;  // a repeating timer, as QTimer is
    auto fire = next->fire;          // the handler may restart or stop this very timer
    fire();
  }
  now_ = end;
}

}  // namespace kalivue::testing
