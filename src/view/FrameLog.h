// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kalivue {

// A line for each frame the view draws, for the real-window tests and the
// benchmarks: "T <microseconds>" during a transition, "S <microseconds>"
// otherwise, on the monotonic clock. Written to the file named by
// KALIVUE_FRAME_LOG; nothing without it. UI thread only.
class FrameLog {
 public:
  FrameLog();
  ~FrameLog();
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;

  void Frame(bool inTransition) const;

 private:
  int fd_ = -1;
};

}  // namespace kalivue
