// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FolderEntry.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace kalivue {

// Resolves a path and makes its folder the working folder on a detached thread, while callers
// learn the outcome through Wait and Line. The thread and the object each hold a reference to one
// Shared block, so a late answer still has somewhere to go after the object is destroyed. Its
// mutex guards the state and the line, which change together.
bool EnterFolder(const std::string& folder, std::string& why) {
  if (::chdir(folder.c_str()) == 0) return true;
  why = std::strerror(errno);
  return false;
}

struct FolderEntry::Shared {
  mutable std::mutex mutex;
  mutable std::condition_variable answered;
  State state = State::Entering;
  CommandLine line;
};

FolderEntry::FolderEntry(CommandLine line) : shared_(std::make_shared<Shared>()) {
  std::thread([line = std::move(line), shared = shared_]() mutable {
    line = ResolveShowPath(std::move(line));
    std::string why;
    if (line.action == CommandLine::Action::Show && !line.folder.empty() && !EnterFolder(line.folder, why)) {
      line.text = "kalivue: cannot enter the folder '" + line.folder + "': " + why + "\n";
      line.action = CommandLine::Action::Fail;
    }
    // Locked only after the blocking calls, so Wait can still time out while they hang.
    const std::lock_guard lock(shared->mutex);
    shared->state = line.action == CommandLine::Action::Show ? State::Entered : State::Failed;
    shared->line = std::move(line);
    shared->answered.notify_all();
  }).detach();
}

FolderEntry::State FolderEntry::Wait(std::chrono::milliseconds wait) const {
  std::unique_lock lock(shared_->mutex);
  shared_->answered.wait_for(lock, wait, [this] { return shared_->state != State::Entering; });
  return shared_->state;
}

// Before the answer this is a default line, whose action is Show, so Wait must first have returned
// Entered or Failed.
CommandLine FolderEntry::Line() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->line;
}

}  // namespace kalivue
