// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/FolderFollower.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "show/FileList.h"
#include "show/FolderWalk.h"
#include "show/NameOrder.h"

namespace kalivue {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// A burst of changes (a sync) is walked once it has been quiet this long, or
// this long after it began.
constexpr milliseconds kQuiet{300};
constexpr milliseconds kBurstAtMost{2000};
// How long a new file must stay the same before it enters.
constexpr milliseconds kSettle{1000};
// The first listing goes out in pieces: the first folder at once, then at
// most this many edits or this often, so no delivery keeps the UI thread long.
constexpr size_t kEditsPerDelivery = 1000;
constexpr milliseconds kDeliveryEvery{50};

constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;

long long MillisecondsSince(const timespec& then) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (now.tv_sec - then.tv_sec) * 1000LL + (now.tv_nsec - then.tv_nsec) / 1000000;
}

}  // namespace

bool NotificationCounts(uint32_t mask, const std::string& folder, const std::string& name, const MaskMatcher& pictures,
                        bool recursive) {
  if ((mask & IN_Q_OVERFLOW) || name.empty()) return true;
  if (name[0] == '.') return false;
  if ((mask & IN_ISDIR) || pictures.Matches(name)) return true;
  if (!recursive) return false;
  struct stat st {};
  if (stat((folder + "/" + name).c_str(), &st) != 0) return true;
  return S_ISDIR(st.st_mode);
}

struct FolderFollower::Shared {
  std::mutex mutex;
  Deliver deliver;  // empty once the follower is destroyed
  bool stop = false;
  bool rescan = false;
  std::optional<bool> recursive;
  int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

  ~Shared() {
    if (wake >= 0) close(wake);
  }
  void Wake() const {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof one);
  }
  bool Stopped() {
    const std::lock_guard lock(mutex);
    return stop;
  }
};

namespace {

// The follower's thread: owns the list as sent so far and the watches.
class Worker {
 public:
  Worker(FolderFollower::Settings settings, std::shared_ptr<FolderFollower::Shared> shared)
      : settings_(std::move(settings)), shared_(std::move(shared)), mask_(settings_.mask) {}
  ~Worker() {
    if (inotify_ >= 0) close(inotify_);
  }

  void Run() {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (!FirstListing()) return;
    bool changing = false;  // changes were reported since the last walk
    Clock::time_point burstBegan;
    Clock::time_point lastChange;
    for (;;) {
      Clock::time_point due = Clock::time_point::max();
      if (changing) due = std::min(lastChange + kQuiet, burstBegan + kBurstAtMost);
      if (!unsettled_.empty()) due = std::min(due, recheckAt_);
      int timeout = -1;
      if (due != Clock::time_point::max()) {
        const auto left = std::chrono::duration_cast<milliseconds>(due - Clock::now()).count() + 1;
        timeout = static_cast<int>(std::max<long long>(0, left));
      }
      pollfd fds[2] = {{shared_->wake, POLLIN, 0}, {inotify_, POLLIN, 0}};
      poll(fds, 2, timeout);
      uint64_t wakes = 0;
      [[maybe_unused]] const ssize_t got = read(shared_->wake, &wakes, sizeof wakes);

      bool walk = false;
      {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->stop) return;
        walk = std::exchange(shared_->rescan, false);
        if (shared_->recursive) {
          settings_.recursive = *shared_->recursive;
          shared_->recursive.reset();
          walk = true;
        }
      }
      const Clock::time_point now = Clock::now();
      if (ReadNotifications()) {
        if (!changing) burstBegan = now;
        changing = true;
        lastChange = now;
      }
      if (changing && (now >= lastChange + kQuiet || now >= burstBegan + kBurstAtMost)) walk = true;
      if (!unsettled_.empty() && now >= recheckAt_) walk = true;
      if (!walk) continue;
      changing = false;
      if (!Rescan()) return;
    }
  }

 private:
  bool Send(ListEdits&& edits, bool listed) {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->stop || !shared_->deliver) return false;
    shared_->deliver(std::move(edits), listed);
    return true;
  }

  WalkVisitor Visitor(const std::function<void(std::vector<std::string>&&)>& pictures) {
    return {[this](const std::string& folder) { Watch(folder); }, pictures, [this] { return shared_->Stopped(); }};
  }

  bool FirstListing() {
    ListEdits edits;
    Clock::time_point sent = Clock::now();
    bool first = true;
    bool open = true;
    const auto send = [&] {
      open = open && Send(std::exchange(edits, {}), false);
      sent = Clock::now();
    };
    const WalkVisitor visitor = Visitor([&](std::vector<std::string>&& pictures) {
      for (std::string& item : pictures) {
        edits.push_back({true, static_cast<int>(model_.size()), item});
        model_.push_back(std::move(item));
        if (edits.size() >= kEditsPerDelivery) send();
      }
      if (first || Clock::now() - sent >= kDeliveryEvery) send();
      first = false;
    });
    WalkFolder(settings_.root, mask_, settings_.recursive, order_, visitor);
    return open && Send(std::move(edits), true);
  }

  // Walks the whole folder again and sends the difference.
  bool Rescan() {
    std::vector<std::string> fresh;
    WalkFolder(settings_.root, mask_, settings_.recursive, order_, Visitor([&](std::vector<std::string>&& pictures) {
                 std::move(pictures.begin(), pictures.end(), std::back_inserter(fresh));
               }));
    if (shared_->Stopped()) return false;

    std::vector<std::string> kept;
    kept.reserve(fresh.size());
    ListEdits edits;
    size_t i = 0;
    size_t j = 0;
    while (i < model_.size() || j < fresh.size()) {
      if (i < model_.size() && j < fresh.size() && model_[i] == fresh[j]) {
        kept.push_back(std::move(model_[i]));
        ++i, ++j;
      } else if (j == fresh.size() || (i < model_.size() && order_.PathLess(model_[i], fresh[j]))) {
        edits.push_back({false, static_cast<int>(kept.size()), model_[i]});
        ++i;
      } else {
        if (Settled(fresh[j])) {
          edits.push_back({true, static_cast<int>(kept.size()), fresh[j]});
          kept.push_back(std::move(fresh[j]));
        }
        ++j;
      }
      if (edits.size() >= kEditsPerDelivery && !Send(std::exchange(edits, {}), false)) return false;
    }
    model_ = std::move(kept);
    // Files that went away before they settled are forgotten.
    for (auto it = unsettled_.begin(); it != unsettled_.end();) {
      if (stillThere_.count(it->first) == 0) it = unsettled_.erase(it);
      else ++it;
    }
    stillThere_.clear();
    return edits.empty() || Send(std::move(edits), false);
  }

  // Whether the new file `relative` may enter now.
  bool Settled(const std::string& relative) {
    struct stat st {};
    if (stat((settings_.root + "/" + relative).c_str(), &st) != 0) return false;
    if (MillisecondsSince(st.st_mtim) >= kSettle.count()) return true;
    const Clock::time_point now = Clock::now();
    const auto known = unsettled_.find(relative);
    if (known != unsettled_.end() && known->second.size == st.st_size &&
        known->second.mtime.tv_sec == st.st_mtim.tv_sec && known->second.mtime.tv_nsec == st.st_mtim.tv_nsec) {
      // Unchanged for a while (or dated in the future, by a clock elsewhere).
      if (now - known->second.since >= kSettle) {
        unsettled_.erase(known);
        return true;
      }
    } else {
      unsettled_[relative] = {st.st_size, st.st_mtim, now};
    }
    stillThere_.insert(relative);
    recheckAt_ = now + kSettle;
    return false;
  }

  void Watch(const std::string& folder) {
    if (inotify_ < 0 || static_cast<int>(watches_.size()) >= settings_.maxWatches) return;
    const int wd = inotify_add_watch(inotify_, folder.c_str(), kWatchedEvents);
    if (wd >= 0) watches_[wd] = folder;
  }

  // Drains the kernel's notifications; true when one tells of a change.
  bool ReadNotifications() {
    if (inotify_ < 0) return false;
    bool changed = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t got = read(inotify_, buffer, sizeof buffer);
      if (got <= 0) return changed;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->mask & IN_IGNORED) {
          watches_.erase(event->wd);
          continue;
        }
        if (changed) continue;
        const auto folder = watches_.find(event->wd);
        changed = folder == watches_.end() ||
                  NotificationCounts(event->mask, folder->second, event->len > 0 ? event->name : "", mask_,
                                     settings_.recursive);
      }
    }
  }

  struct Look {
    off_t size;
    timespec mtime;
    Clock::time_point since;
  };

  FolderFollower::Settings settings_;
  std::shared_ptr<FolderFollower::Shared> shared_;
  MaskMatcher mask_;
  NameOrder order_;
  std::vector<std::string> model_;  // the list as the receiver has it
  int inotify_ = -1;
  std::unordered_map<int, std::string> watches_;  // each watch's folder
  std::unordered_map<std::string, Look> unsettled_;
  std::unordered_set<std::string> stillThere_;  // unsettled files met by the walk under way
  Clock::time_point recheckAt_;
};

}  // namespace

FolderFollower::FolderFollower(Settings settings, Deliver deliver) : shared_(std::make_shared<Shared>()) {
  shared_->deliver = std::move(deliver);
  std::thread([settings = std::move(settings), shared = shared_]() mutable {
    Worker(std::move(settings), std::move(shared)).Run();
  }).detach();
}

FolderFollower::~FolderFollower() {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    shared_->deliver = nullptr;
  }
  shared_->Wake();
}

void FolderFollower::Rescan() {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->rescan = true;
  }
  shared_->Wake();
}

void FolderFollower::SetRecursive(bool recursive) {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->recursive = recursive;
  }
  shared_->Wake();
}

}  // namespace kalivue
