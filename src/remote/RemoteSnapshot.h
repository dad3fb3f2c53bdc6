// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "remote/HttpExchange.h"

namespace kalivue {

// The show as the remote sees it.
struct RemoteState {
  std::string picture;            // the shown picture's name
  std::string date;               // the date it was taken, as the caption says it; empty when unknown
  std::string folder;             // relative to the show's first folder; empty for that folder
  std::string state = "running";  // "running", "paused", "manual" or "asleep"
  bool canSleep = false;
  std::vector<std::pair<std::string, std::string>> choices;  // each choice's name and value in force
  std::vector<std::string> screens;                          // the screens' names of the moment
  bool operator==(const RemoteState&) const = default;
};

// The latest state the UI thread published, read by the remote's server
// thread. The lock is held only to copy: no side ever waits on the other's
// work.
class RemoteSnapshot {
 public:
  void Publish(RemoteState state);
  void PublishThumbnail(std::string jpeg);

  RemoteState State() const;
  std::string StateJson() const;
  // Its number grows at each publication that changes the JSON.
  StateEvent LatestEvent() const;
  // Empty when there is none.
  std::string Thumbnail() const;

  // Called after each change, on the publishing thread.
  void OnChange(std::function<void()> listener);

 private:
  void Changed();

  mutable std::mutex mutex_;
  RemoteState state_;
  StateEvent event_;
  std::shared_ptr<const std::string> thumbnail_;
  std::function<void()> listener_;
};

// The state as /api/state gives it: one line of JSON.
std::string RemoteStateJson(const RemoteState& state);

}  // namespace kalivue
