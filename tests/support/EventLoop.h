// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Running the UI thread's events in tests. A test waits here for a state or
// an event, never for a fixed time: a fixed time is too short on a loaded
// machine and proves nothing when the awaited thing never comes.

#include <chrono>
#include <functional>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace kalivue::test {

// Long enough for a machine loaded by parallel builds; only a failing test
// ever waits this long.
inline constexpr std::chrono::milliseconds kEventTimeout{10000};

// Runs the events until `done` holds; false if `timeout` passes first.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kEventTimeout) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeout.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Workers' results come as posted events; a short nap rather than a
    // spin leaves the cores to them.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits for `done`, a state another thread reaches, without running the
// UI thread's events; false if `timeout` passes first.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kEventTimeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Delivers every event posted so far (queued calls from workers among
// them) and those they post in turn, so that a check made next sees them.
inline void DeliverPosted() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace kalivue::test
