// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/FollowedList.h"

#include <QMetaObject>

namespace kalivue {

// Mirrors on the UI thread the picture list that a follower's thread builds by walking a folder.
// Each batch of edits is queued to receiver_, checked against generation_, then replayed in order
// by Apply, which informs the listener. A new directory means an empty list and a new follower,
// while a change of recursion keeps both once something has been delivered.
FollowedList::FollowedList(std::string mask, bool recursive, FolderFollower::Tuning tuning)
    : mask_(std::move(mask)), recursive_(recursive), tuning_(std::move(tuning)) {}

// Members are destroyed in reverse order: follower_ first, so nothing more is queued, then
// receiver_, with which Qt discards the calls still pending.
FollowedList::~FollowedList() = default;

void FollowedList::SetDirectory(std::string directory) {
  follower_.reset();
  directory_ = std::move(directory);
  items_.clear();
  items_.shrink_to_fit();
  listed_ = false;
  // A call queued under 1 finds 2 here and does nothing.
  const int generation = ++generation_;
  QObject* receiver = &receiver_;
  follower_ = std::make_unique<FolderFollower>(FolderFollower::Settings{directory_, mask_, recursive_, tuning_},
                                               [this, receiver, generation](ListEdits&& edits, bool listed) {
                                                 QMetaObject::invokeMethod(
                                                     receiver,
                                                     [this, generation, edits = std::move(edits), listed]() mutable {
                                                       if (generation == generation_) Apply(std::move(edits), listed);
                                                     },
                                                     Qt::QueuedConnection);
                                               });
}

void FollowedList::SetRecursive(bool recursive) {
  if (recursive == recursive_) return;
  // Set before SetDirectory, which passes it to the new follower.
  recursive_ = recursive;
  // Nothing delivered yet: listed afresh the new way, which is quicker
  // than a listing and then a rescan.
  if (follower_ && items_.empty() && !listed_) SetDirectory(directory_);
  else if (follower_) follower_->SetRecursive(recursive);
}

void FollowedList::Rescan() {
  if (follower_) follower_->Rescan();
}

void FollowedList::Apply(ListEdits&& edits, bool listed) {
  for (ListEdit& edit : edits) {
    const auto at = items_.begin() + edit.index;
    // Copied, not moved: the listener still reads the item below.
    if (edit.insert) items_.insert(at, edit.item);
    else items_.erase(at);
    if (listener_.Edited) listener_.Edited(edit);
  }
  // Later deliveries carry false and must not clear it.
  if (listed) listed_ = true;
  if (listener_.Delivered) listener_.Delivered();
}

}  // namespace kalivue
