// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace kalivue {

// Hands work done on threads nobody waits for (a file system that stops
// answering can hold one for good) back to the owner's thread, as long as
// the owner is there: once the Handoff is destroyed, what comes later is
// dropped instead of reaching an owner that has gone.
class Handoff {
 public:
  // Runs a function later on the owner's thread (a queued call).
  using Post = std::function<void(std::function<void()>)>;
  // Passes a function on to Post, from any thread.
  using Send = std::function<void(std::function<void()>)>;

  explicit Handoff(Post post);
  ~Handoff();
  Handoff(const Handoff&) = delete;
  Handoff& operator=(const Handoff&) = delete;

  Send Sender() const;

 private:
  struct Shared {
    std::mutex mutex;
    Post post;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace kalivue
