// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "music/MediaPlayer.h"

namespace kalivue {

// A player that records the operations and keeps the open/closed rule.
class FakePlayer : public MediaPlayer {
 public:
  void SetFileName(const std::string& name) override {
    fileName = name;
    calls.push_back("FileName=" + name);
  }
  const std::string& FileName() const override { return fileName; }
  void Open() override {
    calls.push_back("Open");
    // The call is already recorded here, so a failed open still shows in `calls`, while `open`
    // keeps the value it had before.
    if (!openError.empty()) throw MediaError(openError);
    open = true;
  }
  bool IsOpen() const override { return open; }
  void Play() override { Record("Play"); }
  void Pause() override { Record("Pause"); }
  void Stop() override { Record("Stop"); }
  void Rewind() override { Record("Rewind"); }

  std::string fileName;
  // Empty lets Open succeed; other text becomes the message of the MediaError it throws.
  std::string openError;
  bool open = false;
  std::vector<std::string> calls;

 private:
  void Record(const std::string& call) {
    calls.push_back(call);
    // Recording comes first, so an operation refused for want of a track is visible in `calls`
    // too.
    if (!open) throw NoTrackOpenError();
  }
};

}  // namespace kalivue
