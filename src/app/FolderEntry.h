// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "app/CommandLine.h"

namespace kalivue {

// The one place where the folder shown becomes the working folder: at start
// and at each folder chosen from the menu. On failure, `why` says why.
bool EnterFolder(const std::string& folder, std::string& why);

// Looks at the path a command line gives and enters its folder, on a thread
// of its own: on a share whose server does not answer, either waits for as
// long as that lasts, and the screen must not wait with them. The thread is
// never joined; one stuck in the kernel ends with the process.
class FolderEntry {
 public:
  enum class State { Entering, Entered, Failed };

  explicit FolderEntry(CommandLine line);
  FolderEntry(const FolderEntry&) = delete;
  FolderEntry& operator=(const FolderEntry&) = delete;

  // The state once the answer came or `wait` passed, whichever is first.
  State Wait(std::chrono::milliseconds wait) const;
  // Entered: the line with its folder and picture resolved. Failed: a Fail
  // line whose text says why, for standard error.
  CommandLine Line() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace kalivue
