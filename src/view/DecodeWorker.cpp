// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/DecodeWorker.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <QMetaObject>
#include <QObject>

namespace kalivue {
namespace {

// A picture decoded ahead yields the cores to the UI thread and the display
// server while a transition runs, and takes them when nothing else does.
constexpr int kAheadNice = 10;
// How long the end waits for a job under way: a decode cancelled stops
// within milliseconds; one stuck in the kernel would hold the program's exit.
constexpr std::chrono::milliseconds kLeaveBehind{300};

void LowerThisThreadsPriority() {
  // Per thread on Linux; failing only costs the priority.
  [[maybe_unused]] const int result = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kAheadNice);
}

}  // namespace

struct DecodeWorker::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  QObject* owner = nullptr;  // null once the worker has gone
  std::deque<Job> jobs;
  bool busy = false;  // a job is under way

  void Run();
};

void DecodeWorker::Shared::Run() {
  std::unique_lock lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return owner == nullptr || !jobs.empty(); });
    if (owner == nullptr) break;
    Job job = std::move(jobs.front());
    jobs.pop_front();
    busy = true;
    lock.unlock();
    HandBack handBack;
    try {
      handBack = job();
    } catch (...) {
      // Out of memory and the like: no result, and the worker goes on.
    }
    job = nullptr;
    lock.lock();
    busy = false;
    // Posted under the lock: the owner cannot go meanwhile, and Qt drops
    // what is still posted to it when it goes.
    if (owner != nullptr && handBack) QMetaObject::invokeMethod(owner, std::move(handBack), Qt::QueuedConnection);
    changed.notify_all();
  }
  changed.notify_all();
}

DecodeWorker::DecodeWorker(QObject* owner, Priority priority) : shared_(std::make_shared<Shared>()) {
  shared_->owner = owner;
  std::thread([shared = shared_, priority] {
    if (priority == Priority::Ahead) LowerThisThreadsPriority();
    shared->Run();
  }).detach();
}

DecodeWorker::~DecodeWorker() {
  std::unique_lock lock(shared_->mutex);
  shared_->owner = nullptr;
  shared_->jobs.clear();
  shared_->changed.notify_all();
  shared_->changed.wait_for(lock, kLeaveBehind, [this] { return !shared_->busy; });
}

void DecodeWorker::Post(Job job) {
  const std::lock_guard lock(shared_->mutex);
  shared_->jobs.push_back(std::move(job));
  shared_->changed.notify_all();
}

void DecodeWorker::Clear() {
  const std::lock_guard lock(shared_->mutex);
  shared_->jobs.clear();
}

}  // namespace kalivue
