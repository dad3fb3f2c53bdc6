// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemotePairing.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <QRandomGenerator>

#include "remote/ConstantTime.h"

namespace kalivue {

RemotePairing::RemotePairing(Clock clock) : clock_(std::move(clock)) {}

bool RemotePairing::RenewLocked() {
  // `used_` starts true, so the first call makes a code. One whose expiry is exactly now counts as
  // expired.
  if (!used_ && clock_() < expiry_) return false;
  code_.clear();
  QRandomGenerator* random = QRandomGenerator::system();
  for (std::size_t i = 0; i < kCodeLength; ++i) code_ += kAlphabet[random->bounded(int(kAlphabet.size()))];
  expiry_ = clock_() + kLifetime;
  used_ = false;
  return true;
}

void RemotePairing::Tell(const std::string& code) {
  std::function<void(const std::string&)> listener;
  {
    const std::lock_guard lock(mutex_);
    // Copied under the lock and called outside it: the mutex is not recursive, and a listener that
    // asks for CurrentCode() would otherwise deadlock.
    listener = listener_;
  }
  if (listener) listener(code);
}

std::string RemotePairing::CurrentCode() {
  std::string code;
  bool renewed = false;
  {
    const std::lock_guard lock(mutex_);
    renewed = RenewLocked();
    code = code_;
  }
  if (renewed) Tell(code);
  return code;
}

void RemotePairing::OnNewCode(std::function<void(const std::string&)> listener) {
  const std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

RemotePairing::Attempt RemotePairing::TryPair(std::string_view typed) {
  // "abcd-efgh" and "ABCD EFGH" both become "ABCDEFGH".
  std::string code;
  for (const char c : typed)
    if (c != ' ' && c != '-') code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  std::string newCode;
  Attempt attempt{Outcome::Refused};
  {
    const std::lock_guard lock(mutex_);
    const auto now = clock_();
    // During the wait even the right code is turned away, uncompared, and the attempt does not
    // lengthen the wait. The time left is rounded up: 1.2 s is told as 2.
    if (now < slowedUntil_) {
      const auto wait = std::chrono::ceil<std::chrono::seconds>(slowedUntil_ - now);
      return {Outcome::Slowed, std::max(wait, std::chrono::seconds(1))};
    }
    const bool valid = !used_ && now < expiry_;
    // Compared even when no code is valid, so that the time says nothing.
    if (ConstantTimeEqual(code, code_) && valid) {
      used_ = true;
      failures_ = 0;
      attempt.outcome = Outcome::Paired;
    } else {
      // Successive failures wait 1, 2, 4, 8, 16 and 32 s, then 64 cut to 60. The cap of 6 also
      // keeps the shift from overflowing as failures add up. A pairing resets the count; a new
      // code after expiry does not.
      const int doublings = std::min(failures_, 6);
      ++failures_;
      slowedUntil_ = now + std::min<std::chrono::seconds>(std::chrono::seconds(1 << doublings), kLongestWait);
    }
    // The next code is ready at once for the integrator to show.
    if (RenewLocked()) newCode = code_;
  }
  if (!newCode.empty()) Tell(newCode);
  return attempt;
}

}  // namespace kalivue
