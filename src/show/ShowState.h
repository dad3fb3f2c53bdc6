// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kalivue {

// The process-wide state of the running show. One instance, owned by the show
// screen and touched on the UI thread only; each field names its writers.
// What the show is doing (running, paused, ...), the delays and the timer
// are the show's pace (ShowPace); a page in production is the sequencer's
// (Sequencer::PageBusy); the slide page's file is the page writer's.
struct ShowState {
  int CurrentIndex = 0;         // StartShow (-1), the tick, the navigation operations
  bool MusicOn = false;         // the music operations only
  bool MusicAvailable = false;  // the show screen's creation, then SetUpMusic only
  bool ViewPending = false;     // the show screen's creation, StartShow (once)
  bool FirstPaint = false;      // the show screen's creation and first paint
  std::string ShowFolder;       // always ends with '/'; bytes as the file system has them
};

}  // namespace kalivue
