// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace kalivue {

// The one-time code a phone shows to be given a token: 8 characters that
// cannot be taken for one another, valid for 5 minutes and once. Wrong codes
// slow the next attempts down, twice as long after each (1 s up to 60 s).
class RemotePairing {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::string_view kAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
  static constexpr std::size_t kCodeLength = 8;
  static constexpr std::chrono::minutes kLifetime{5};
  static constexpr std::chrono::seconds kLongestWait{60};

  explicit RemotePairing(Clock clock = std::chrono::steady_clock::now);

  // The code of the moment: a new one when the last was used or has
  // expired.
  std::string CurrentCode();
  // Told each new code, on the thread that made it (the server's after a
  // pairing, or whichever asked for CurrentCode()).
  void OnNewCode(std::function<void(const std::string&)> listener);

  enum class Outcome { Paired, Refused, Slowed };
  struct Attempt {
    Outcome outcome;
    std::chrono::seconds retryAfter{0};  // when Slowed: how long to wait
  };
  // Spaces and dashes are left out and letters taken in any case, as a
  // person types the code.
  Attempt TryPair(std::string_view typed);

 private:
  // Under the lock: whether a new code was made.
  bool RenewLocked();
  void Tell(const std::string& code);

  Clock clock_;
  std::mutex mutex_;
  std::string code_;
  std::chrono::steady_clock::time_point expiry_;
  bool used_ = true;
  int failures_ = 0;
  std::chrono::steady_clock::time_point slowedUntil_;
  std::function<void(const std::string&)> listener_;
};

}  // namespace kalivue
