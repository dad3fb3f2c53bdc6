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
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "show/FileList.h"
#include "show/FolderWalk.h"
#include "show/NameOrder.h"

namespace kalivue {

using TimePoint = FollowerClock::TimePoint;

namespace {

constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;

// Since a file's date, by the clock the file system dates files with.
long long MillisecondsSince(const timespec& then) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (now.tv_sec - then.tv_sec) * 1000LL + (now.tv_nsec - then.tv_nsec) / 1000000;
}

}  // namespace

ChangeScope NotificationScope(uint32_t mask, const std::string& folder, const std::string& name,
                              const MaskMatcher& pictures, bool recursive) {
  if ((mask & IN_Q_OVERFLOW) || name.empty()) return ChangeScope::Whole;
  if (name[0] == '.') return ChangeScope::None;
  if (mask & IN_ISDIR) return recursive ? ChangeScope::Whole : ChangeScope::None;
  const bool picture = pictures.Matches(name);
  if (!recursive) return picture ? ChangeScope::OwnPictures : ChangeScope::None;
  struct stat st {};
  // Gone: a picture most likely, anything else maybe a link to a folder.
  if (stat((folder + "/" + name).c_str(), &st) != 0) return picture ? ChangeScope::OwnPictures : ChangeScope::Whole;
  if (S_ISDIR(st.st_mode)) return ChangeScope::Whole;
  return picture ? ChangeScope::OwnPictures : ChangeScope::None;
}

// Where the UI thread's calls meet the follower's thread. The fields under
// `mutex` are written by the UI thread (deliver, stop: by the destructor) and
// read, then cleared, by the follower's thread; `wake` is written by the UI
// thread after each request and read by the follower's thread.
struct FolderFollower::Shared {
  std::mutex mutex;
  Deliver deliver;                // under mutex; empty once the follower is destroyed
  bool stop = false;              // under mutex
  bool rescan = false;            // under mutex
  std::optional<bool> recursive;  // under mutex
  const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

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

// The follower's thread: owns everything of its own (the list as sent so
// far, the watches, the files waiting to settle); it meets the UI thread
// only in Shared.
class Worker {
 public:
  Worker(FolderFollower::Settings settings, std::shared_ptr<FolderFollower::Shared> shared)
      : settings_(std::move(settings)),
        tuning_(settings_.tuning),
        clock_(*tuning_.clock),
        shared_(std::move(shared)),
        mask_(settings_.mask),
        root_(WithoutTrailingSlashes(settings_.root)) {}
  ~Worker() {
    if (inotify_ >= 0) close(inotify_);
  }

  void Run() {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (!FirstListing()) return;
    bool changing = false;  // changes were reported since the last walk
    TimePoint burstBegan;
    TimePoint lastChange;
    for (;;) {
      TimePoint due = TimePoint::max();
      if (changing) due = std::min(lastChange + tuning_.quiet, burstBegan + tuning_.burstAtMost);
      if (!unsettled_.empty()) due = std::min(due, recheckAt_);
      pollfd fds[2] = {{shared_->wake, POLLIN, 0}, {inotify_, POLLIN, 0}};
      clock_.Wait(fds, due);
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
      if (walk) wholeDue_ = true;
      // Read before the notifications: whatever happened before the clock
      // showed `now` is among them.
      const TimePoint now = clock_.Now();
      if (ReadNotifications()) {
        if (!changing) burstBegan = now;
        changing = true;
        lastChange = now;
      }
      if (changing && (now >= lastChange + tuning_.quiet || now >= burstBegan + tuning_.burstAtMost)) walk = true;
      if (!unsettled_.empty() && now >= recheckAt_) {
        for (const auto& [relative, look] : unsettled_) foldersDue_.insert(FolderOf(relative));
        walk = true;
      }
      if (!walk) continue;
      changing = false;
      const bool whole = wholeDue_ || foldersDue_.size() > tuning_.foldersWalkedAlone;
      const std::set<std::string> folders = std::exchange(foldersDue_, {});
      wholeDue_ = false;
      if (!(whole ? Rescan() : RescanFolders(folders))) return;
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
    TimePoint sent = clock_.Now();
    bool first = true;
    bool open = true;
    const auto send = [&] {
      open = open && Send(std::exchange(edits, {}), false);
      sent = clock_.Now();
    };
    const WalkVisitor visitor = Visitor([&](std::vector<std::string>&& pictures) {
      for (std::string& item : pictures) {
        edits.push_back({true, static_cast<int>(model_.size()), item});
        model_.push_back(std::move(item));
        if (edits.size() >= tuning_.editsPerDelivery) send();
      }
      if (first || clock_.Now() - sent >= tuning_.deliveryEvery) send();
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
    ListEdits edits;
    if (!Merge(0, model_.size(), std::move(fresh), edits)) return false;
    ForgetUnsettledGone([](const std::string&) { return true; });
    if (tuning_.walked) tuning_.walked({});
    return edits.empty() || Send(std::move(edits), false);
  }

  // Walks again the own pictures of `folders` (relative, as FolderOf gives
  // them) and sends the difference: a sync into one folder of a big tree
  // does not walk the whole tree.
  bool RescanFolders(const std::set<std::string>& folders) {
    ListEdits edits;
    for (const std::string& folder : folders) {
      std::vector<std::string> fresh;
      const std::string path = folder.empty() ? settings_.root : root_ + "/" + folder.substr(0, folder.size() - 1);
      WalkFolder(path, mask_, false, order_, Visitor([&](std::vector<std::string>&& pictures) {
                   for (std::string& name : pictures) fresh.push_back(folder + name);
                 }));
      if (shared_->Stopped()) return false;
      // Each edit counts those before it, as Merge leaves the list.
      const auto [lo, hi] = Range(folder, fresh);
      if (!Merge(lo, hi, std::move(fresh), edits)) return false;
    }
    ForgetUnsettledGone([&folders](const std::string& relative) { return folders.count(FolderOf(relative)) > 0; });
    if (tuning_.walked) tuning_.walked(std::vector<std::string>(folders.begin(), folders.end()));
    return edits.empty() || Send(std::move(edits), false);
  }

  // Where the own pictures of `folder` are in the list: together, as the
  // walk lists them; where `fresh` would go when there are none.
  std::pair<size_t, size_t> Range(const std::string& folder, const std::vector<std::string>& fresh) const {
    const auto inFolder = [&folder](const std::string& item) {
      return item.compare(0, folder.size(), folder) == 0 && item.find('/', folder.size()) == std::string::npos;
    };
    const auto first = std::find_if(model_.begin(), model_.end(), inFolder);
    if (first == model_.end()) {
      if (fresh.empty()) return {0, 0};
      const auto at =
          std::lower_bound(model_.begin(), model_.end(), fresh.front(),
                           [this](const std::string& a, const std::string& b) { return order_.PathLess(a, b); });
      const auto index = static_cast<size_t>(at - model_.begin());
      return {index, index};
    }
    const auto last = std::find_if_not(first, model_.end(), inFolder);
    return {static_cast<size_t>(first - model_.begin()), static_cast<size_t>(last - model_.begin())};
  }

  // Makes model_[lo, hi) what `fresh` holds, new files once settled, adding
  // to `edits` what changed (sending them on when they are many).
  bool Merge(size_t lo, size_t hi, std::vector<std::string>&& fresh, ListEdits& edits) {
    std::vector<std::string> kept;
    kept.reserve(fresh.size());
    size_t i = lo;
    size_t j = 0;
    const auto at = [&] { return static_cast<int>(lo + kept.size()); };
    while (i < hi || j < fresh.size()) {
      if (i < hi && j < fresh.size() && model_[i] == fresh[j]) {
        kept.push_back(std::move(model_[i]));
        ++i, ++j;
      } else if (j == fresh.size() || (i < hi && order_.PathLess(model_[i], fresh[j]))) {
        edits.push_back({false, at(), model_[i]});
        ++i;
      } else {
        if (Settled(fresh[j])) {
          edits.push_back({true, at(), fresh[j]});
          kept.push_back(std::move(fresh[j]));
        }
        ++j;
      }
      if (edits.size() >= tuning_.editsPerDelivery && !Send(std::exchange(edits, {}), false)) return false;
    }
    const auto begin = model_.begin() + static_cast<std::ptrdiff_t>(lo);
    model_.erase(begin, model_.begin() + static_cast<std::ptrdiff_t>(hi));
    model_.insert(model_.begin() + static_cast<std::ptrdiff_t>(lo), std::make_move_iterator(kept.begin()),
                  std::make_move_iterator(kept.end()));
    return true;
  }

  // Files that went away before they settled are forgotten, among those
  // the walk just made looked at.
  template <typename Walked>
  void ForgetUnsettledGone(Walked walked) {
    for (auto it = unsettled_.begin(); it != unsettled_.end();) {
      if (walked(it->first) && stillThere_.count(it->first) == 0) it = unsettled_.erase(it);
      else ++it;
    }
    stillThere_.clear();
  }

  // The folder of an item, as the items of that folder begin.
  static std::string FolderOf(const std::string& relative) {
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
  }

  // Whether the new file `relative` may enter now.
  bool Settled(const std::string& relative) {
    struct stat st {};
    if (stat((settings_.root + "/" + relative).c_str(), &st) != 0) return false;
    if (MillisecondsSince(st.st_mtim) >= tuning_.settle.count()) return true;
    const TimePoint now = clock_.Now();
    const auto known = unsettled_.find(relative);
    if (known != unsettled_.end() && known->second.size == st.st_size &&
        known->second.mtime.tv_sec == st.st_mtim.tv_sec && known->second.mtime.tv_nsec == st.st_mtim.tv_nsec) {
      // Unchanged for a while (or dated in the future, by a clock elsewhere).
      if (now - known->second.since >= tuning_.settle) {
        unsettled_.erase(known);
        return true;
      }
    } else {
      unsettled_[relative] = {st.st_size, st.st_mtim, now};
    }
    stillThere_.insert(relative);
    recheckAt_ = now + tuning_.settle;
    return false;
  }

  void Watch(const std::string& folder) {
    if (inotify_ < 0 || static_cast<int>(watches_.size()) >= tuning_.maxWatches) return;
    const int wd = inotify_add_watch(inotify_, folder.c_str(), kWatchedEvents);
    if (wd < 0) return;
    std::string relative;
    if (folder != root_) relative = folder.substr(root_.size() + 1) + "/";
    watches_[wd] = {folder, relative};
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
        const auto folder = watches_.find(event->wd);
        // A subfolder's watch kept from when subfolders were shown.
        if (folder != watches_.end() && !settings_.recursive && !folder->second.relative.empty()) continue;
        const ChangeScope scope =
            folder == watches_.end() ? ChangeScope::Whole
                                     : NotificationScope(event->mask, folder->second.path,
                                                         event->len > 0 ? event->name : "", mask_, settings_.recursive);
        if (scope == ChangeScope::None) continue;
        changed = true;
        if (scope == ChangeScope::Whole) wholeDue_ = true;
        else foldersDue_.insert(folder->second.relative);
      }
    }
  }

  struct Look {
    off_t size;
    timespec mtime;
    TimePoint since;
  };

  FolderFollower::Settings settings_;
  const FolderFollower::Tuning& tuning_;
  FollowerClock& clock_;  // kept alive by tuning_
  std::shared_ptr<FolderFollower::Shared> shared_;
  MaskMatcher mask_;
  const std::string root_;  // as the walk spells the folders below it
  NameOrder order_;
  std::vector<std::string> model_;  // the list as the receiver has it
  int inotify_ = -1;
  struct Watched {
    std::string path;      // as the walk spelt it
    std::string relative;  // as its pictures' names begin
  };
  std::unordered_map<int, Watched> watches_;
  // What the next walk must look at: everything, or these folders' own
  // pictures.
  bool wholeDue_ = false;
  std::set<std::string> foldersDue_;
  std::unordered_map<std::string, Look> unsettled_;
  std::unordered_set<std::string> stillThere_;  // unsettled files met by the walk under way
  TimePoint recheckAt_;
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
