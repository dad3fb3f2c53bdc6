// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "show/FollowerClock.h"

namespace kalivue {

class MaskMatcher;

// What a notification (inotify's `mask`) about the entry `name` of `folder`
// may change in the list. A hidden name changes nothing (a sync's temporary
// files come and go unseen; the rename to the real name is what counts), nor
// does a file of another kind, however often it is rewritten (a photo
// manager's database, sidecar files). A picture's name may change that
// folder's own pictures; a folder (with `recursive`, a link to one too, or
// an entry gone that may have been one), the watched folder itself or
// notifications lost may change anything.
enum class ChangeScope { None, OwnPictures, Whole };
ChangeScope NotificationScope(uint32_t mask, const std::string& folder, const std::string& name,
                              const MaskMatcher& pictures, bool recursive);

// One change of a picture list: `item` inserted at `index`, or the item at
// `index` removed. Edits apply in order; each index counts the edits before.
struct ListEdit {
  bool insert = true;
  int index = 0;
  std::string item;
};
using ListEdits = std::vector<ListEdit>;

// Lists a folder (and with `recursive` its subfolders) on a thread of its
// own and then follows it: the kernel's notifications (inotify, a bounded
// number of watches) and every Rescan() walk it again (only the folders
// whose own pictures changed, when that is all that changed); what changed
// goes out as edits against the list sent so far, so the receiver's list
// stays the same as the walk's. The first listing goes out as it is read,
// folder after folder, so a big tree shows its first pictures at once.
//
// A file met in a rescan enters only once it is settled (unchanged for a
// second, or last written more than a second ago): a picture still being
// copied is not shown half-written; it is looked at again later.
//
// Threads: the constructor, Rescan, SetRecursive and the destructor are
// called on one thread (the UI thread); they only post requests to the
// follower's thread under Shared's mutex and wake it. The follower's thread
// alone walks, reads the notifications and keeps the list as sent; it calls
// `deliver` while holding that mutex, so `deliver` is never called once the
// destructor has begun, and must only hand the edits over. The Tuning's
// hook and clock are called on the follower's thread. The destructor never
// waits for the thread: a walk stuck on a hung mount ends with the process.
class FolderFollower {
 public:
  // How the follower spends its time and the kernel's watches; the defaults
  // are the program's.
  struct Tuning {
    int maxWatches = 4096;
    // Shared: the follower's thread may outlive the follower.
    std::shared_ptr<FollowerClock> clock = SystemFollowerClock();
    // A burst of changes (a sync) is walked once it has been quiet this
    // long, or this long after it began.
    std::chrono::milliseconds quiet{300};
    std::chrono::milliseconds burstAtMost{2000};
    // How long a new file must stay the same before it enters.
    std::chrono::milliseconds settle{1000};
    // Past this many folders changed at once, the whole folder is walked
    // again.
    size_t foldersWalkedAlone = 16;
    // The first listing goes out in pieces: the first folder at once, then
    // at most this many edits or this often, so no delivery keeps the UI
    // thread long.
    size_t editsPerDelivery = 1000;
    std::chrono::milliseconds deliveryEvery{50};
    // For tests and benchmarks. Told of each walk after the first listing:
    // the whole folder (empty), or the folders whose own pictures were
    // walked again, relative to the root ("" the root, else ending in "/").
    std::function<void(const std::vector<std::string>& folders)> walked;
  };
  struct Settings {
    std::string root;
    std::string mask;
    bool recursive = false;
    Tuning tuning;
  };
  // `listed`: the first listing is complete (once, with its last edits).
  using Deliver = std::function<void(ListEdits&& edits, bool listed)>;

  FolderFollower(Settings settings, Deliver deliver);
  ~FolderFollower();
  FolderFollower(const FolderFollower&) = delete;
  FolderFollower& operator=(const FolderFollower&) = delete;

  // Walks the folder again soon (for folders whose changes the kernel does
  // not report, network mounts among them).
  void Rescan();
  // With subfolders or without from now on; the list changes by edits.
  void SetRecursive(bool recursive);

  // What the follower's thread shares with it.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace kalivue
