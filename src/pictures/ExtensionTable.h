// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cctype>
#include <span>
#include <string>
#include <string_view>

namespace kalivue {

// What the picture table and the clip table share: rows that name their
// files by an `extensions` array (lowercase, unused slots empty).

// Extensions are ASCII: a letter in either case is the same letter.
inline bool SameExtension(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The row that names `extension`; null for none (and for an empty one).
template <typename Row>
const Row* RowOfExtension(std::span<const Row> rows, std::string_view extension) {
  if (extension.empty()) return nullptr;
  for (const Row& row : rows) {
    for (std::string_view known : row.extensions) {
      if (!known.empty() && SameExtension(extension, known)) return &row;
    }
  }
  return nullptr;
}

// "*.a;*.b;..." for every extension of every row, in the table's order.
template <typename Row>
std::string MaskOf(std::span<const Row> rows) {
  std::string mask;
  for (const Row& row : rows) {
    for (std::string_view extension : row.extensions) {
      if (extension.empty()) continue;
      if (!mask.empty()) mask += ';';
      mask += "*.";
      mask += extension;
    }
  }
  return mask;
}

}  // namespace kalivue
