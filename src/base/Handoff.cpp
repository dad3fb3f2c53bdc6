// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Handoff.h"

#include <utility>

namespace kalivue {

Handoff::Handoff(Post post) : shared_(std::make_shared<Shared>()) { shared_->post = std::move(post); }

Handoff::~Handoff() {
  const std::lock_guard lock(shared_->mutex);
  shared_->post = nullptr;
}

Handoff::Send Handoff::Sender() const {
  return [shared = shared_](std::function<void()> work) {
    // Posted under the lock, so the owner cannot go between the check and
    // the post.
    const std::lock_guard lock(shared->mutex);
    if (shared->post) shared->post(std::move(work));
  };
}

}  // namespace kalivue
