// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/MusicFinder.h"

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/ErrorReport.h"
#include "show/FileList.h"

namespace kalivue {

MusicFinder::MusicFinder(Music& music, std::function<bool()> play)
    : music_(music), play_(std::move(play)), backHere_([this](std::function<void()> work) {
        QMetaObject::invokeMethod(&here_, std::move(work), Qt::QueuedConnection);
      }) {}

void MusicFinder::Find() {
  // (getcwd asks the kernel alone, not the folder's file system.)
  std::string folder = WorkingFolder();
  std::thread([folder = std::move(folder), send = backHere_.Sender(), this] {
    std::vector<std::string> tracks = FileList("*.wav;*.mid", folder).Items();
    send([this, folder, tracks = std::move(tracks)]() mutable {
      done_ = true;
      // Bare names, as ever, unless another folder has been entered since.
      if (WorkingFolder() != folder)
        for (std::string& track : tracks) track.insert(0, folder);
      Guarded([&] { music_.SetUpMusic(tracks, play_()); });
    });
  }).detach();
}

}  // namespace kalivue
