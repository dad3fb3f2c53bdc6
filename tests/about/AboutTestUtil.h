#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <dirent.h>

#include <chrono>
#include <functional>
#include <thread>

namespace kalivue::testing {

// Runs the UI thread's events for about `ms` milliseconds.
inline void Pump(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Pumps until `done` holds or `ms` pass; returns `done()`.
inline bool PumpUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// The threads this process has now.
inline int ThreadCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') {
        ++count;
      }
    }
    ::closedir(dir);
  }
  return count;
}

// The count to come back to: a first thread is made and joined before
// counting, so runtimes that add a helper thread of their own on the first
// thread creation (ThreadSanitizer does) are counted in.
inline int BaselineThreadCount() {
  std::thread([] {}).join();
  return ThreadCount();
}

}  // namespace kalivue::testing
