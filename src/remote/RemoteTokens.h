// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalivue {

// The tokens given to paired phones. Only their SHA-256 is kept, one hex
// hash a line in a file only its owner reads, so that the file alone lets
// nobody in. The oldest goes when there are too many.
class RemoteTokens {
 public:
  static constexpr std::size_t kMostTokens = 32;

  // The file is read when a token is first issued or checked, so a show
  // that never listens never opens it. A missing or unreadable file: no
  // tokens yet.
  explicit RemoteTokens(std::string file) : file_(std::move(file)) {}

  // A new token (32 random bytes, base64url). It is kept even when the file
  // cannot be written, until the program ends.
  std::string Issue();
  bool Check(std::string_view token) const;
  // Every phone must pair again.
  void ForgetAll();
  std::size_t Count() const;

 private:
  // Under the lock.
  void Load() const;
  void Save() const;

  const std::string file_;
  mutable std::mutex mutex_;
  mutable bool loaded_ = false;
  mutable std::vector<std::string> hashes_;  // raw SHA-256, oldest first
};

}  // namespace kalivue
