// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/DecodeText.h"

namespace kalivue {

namespace {

// sign is -1 to decode, +1 to encode; unsigned char arithmetic wraps modulo
// 256, which is exactly the "+256 when below zero" rule.
std::string ApplyKey(std::string_view key, std::string_view text, int sign) {
  std::string result;
  if (text.empty()) {
    return result;
  }
  if (key.empty()) {
    return std::string(text);
  }
  result.reserve(text.size());
  std::size_t k = 0;
  for (const char d : text) {
    const int shift = sign * static_cast<unsigned char>(key[k]);
    result.push_back(static_cast<char>(static_cast<unsigned char>(static_cast<unsigned char>(d) + shift)));
    if (++k == key.size()) {
      k = 0;
    }
  }
  return result;
}

}  // namespace

std::string DecodeText(std::string_view key, std::string_view data) { return ApplyKey(key, data, -1); }

std::string EncodeText(std::string_view key, std::string_view plain) { return ApplyKey(key, plain, +1); }

}  // namespace kalivue
