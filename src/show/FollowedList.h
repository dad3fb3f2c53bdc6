// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "show/FileList.h"
#include "show/FolderFollower.h"

namespace kalivue {

// FL of the running show: the pictures of the show's folder (with subfolders,
// of every folder below it too), as paths relative to it in show order, kept
// up to date as the folder changes. The listing and the watching run on a
// thread of their own (FolderFollower); their edits are applied here, on the
// UI thread, in small deliveries, so a big or slow folder never holds the
// show screen up. Until the first listing has come in the list holds what
// has come so far.
//
// Threads: UI thread only. The follower's thread reaches the list only by
// queuing calls to receiver_; a call that comes from a replaced follower is
// dropped by its generation.
class FollowedList final : public PictureList {
 public:
  // What the list's user hears of each change, after it is applied.
  struct Listener {
    std::function<void(const ListEdit& edit)> Edited;
    // After each delivery of edits.
    std::function<void()> Delivered;
  };

  // `tuning`: the follower's clock and times, and how many folders the
  // kernel is asked to watch at most (the others are seen at each Rescan).
  FollowedList(std::string mask, bool recursive, FolderFollower::Tuning tuning = {});
  ~FollowedList() override;

  void SetListener(Listener listener) { listener_ = std::move(listener); }

  // Empties the list, then lists `directory` and follows it.
  void SetDirectory(std::string directory) override;
  int Count() override { return static_cast<int>(items_.size()); }
  const std::string& Item(int index) override { return items_.at(static_cast<size_t>(index)); }
  const std::vector<std::string>& Items() const { return items_; }
  // Whether the first listing of the folder is complete.
  bool Listed() const { return listed_; }

  // With subfolders or without: the list changes by edits, the pictures that
  // stay keep their place in the show.
  void SetRecursive(bool recursive);
  // Walks the folder again (at the end of each cycle of the show).
  void Rescan();

 private:
  void Apply(ListEdits&& edits, bool listed);

  const std::string mask_;
  bool recursive_;
  const FolderFollower::Tuning tuning_;
  std::string directory_;
  std::vector<std::string> items_;
  bool listed_ = false;
  Listener listener_;
  // Deliveries come to the UI thread through it; a follower replaced since
  // cannot reach the list: its queued deliveries carry an older number.
  QObject receiver_;
  int generation_ = 0;
  std::unique_ptr<FolderFollower> follower_;
};

}  // namespace kalivue
