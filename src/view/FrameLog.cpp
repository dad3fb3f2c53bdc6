// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/FrameLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kalivue {

// Opens the log at construction and appends one line per Frame call; fd_ stays negative when the
// variable is unset or empty, or the open fails, and Frame then returns at once.
FrameLog::FrameLog() {
  if (const char* log = std::getenv("KALIVUE_FRAME_LOG"); log != nullptr && *log != '\0') {
    fd_ = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }
}

FrameLog::~FrameLog() {
  if (fd_ >= 0) ::close(fd_);
}

void FrameLog::Frame(bool inTransition) const {
  if (fd_ < 0) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[64];
  // 5 s and 2345678 ns give 5002345, the division dropping the remainder.
  const int n = std::snprintf(line, sizeof line, "%c %lld\n", inTransition ? 'T' : 'S',
                              static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000);
  if (n > 0) {
    [[maybe_unused]] const ssize_t written = ::write(fd_, line, static_cast<size_t>(n));
  }
}

}  // namespace kalivue
