// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>

#include <dirent.h>

#include <functional>
#include <thread>
#include <utility>

namespace kalivue::testing {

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

// Calls `onStep` as each of the scroller's steps (queued calls) reaches
// `memo`, before it runs; the step is dropped when `onStep` returns false.
// Lets a test act at the moment a step waits for the UI thread.
class StepWatch : public QObject {
 public:
  StepWatch(QObject* memo, std::function<bool()> onStep) : onStep_(std::move(onStep)) {
    memo->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::MetaCall && !onStep_(); }

 private:
  std::function<bool()> onStep_;
};

}  // namespace kalivue::testing
