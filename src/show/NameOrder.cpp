// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/NameOrder.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>

#include <QLocale>
#include <QString>

namespace kalivue {

// Orders names by a case-insensitive key and then by bytes, the key being the collator's or, in
// the C locale, case-folded text. Compare and Sort apply the same two steps, so they agree;
// PathLess applies Compare to one path component at a time.
NameOrder::NameOrder() {
  collator_.setCaseSensitivity(Qt::CaseInsensitive);
  collator_.setNumericMode(false);
  cLocale_ = collator_.locale().language() == QLocale::C;
}

int NameOrder::Compare(const std::string& a, const std::string& b) const {
  if (a == b) return 0;
  const QString textA = QString::fromUtf8(a);
  const QString textB = QString::fromUtf8(b);
  const int order = cLocale_ ? textA.toCaseFolded().compare(textB.toCaseFolded()) : collator_.compare(textA, textB);
  if (order != 0) return order;
  // Reached by names that differ in case, or whose invalid UTF-8 decodes to the same text.
  return a < b ? -1 : 1;
}

void NameOrder::Sort(std::vector<std::string>& names) const {
  // The keys stay where they are made; only their indices move, since a
  // collator's key is costly to copy.
  std::vector<QCollatorSortKey> keys;
  // Only one of the two vectors is filled, the one the comparison below reads.
  std::vector<QString> folded;
  if (cLocale_) folded.reserve(names.size());
  else keys.reserve(names.size());
  for (const std::string& name : names) {
    const QString text = QString::fromUtf8(name);
    if (cLocale_) folded.push_back(text.toCaseFolded());
    else keys.push_back(collator_.sortKey(text));
  }
  std::vector<uint32_t> order(names.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const int byKey = cLocale_ ? folded[a].compare(folded[b]) : keys[a].compare(keys[b]);
    if (byKey != 0) return byKey < 0;
    // Identical names give false both ways, as std::sort requires.
    return names[a] < names[b];
  });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  // Moved out only now, since the comparison reads `names` until the sort ends.
  for (const uint32_t index : order) sorted.push_back(std::move(names[index]));
  names = std::move(sorted);
}

bool NameOrder::PathLess(const std::string& a, const std::string& b) const {
  std::string_view restA = a;
  std::string_view restB = b;
  for (;;) {
    const size_t slashA = restA.find('/');
    const size_t slashB = restB.find('/');
    const bool fileA = slashA == std::string_view::npos;
    const bool fileB = slashB == std::string_view::npos;
    // A folder's own pictures come before everything in its subfolders.
    if (fileA != fileB) return fileA;
    // "a/z.jpg" against "a/b/c.jpg": both parts are "a" and are cut off, then "z.jpg" has no slash
    // left and comes first.
    const std::string partA(restA.substr(0, slashA));
    const std::string partB(restB.substr(0, slashB));
    // Compare is never zero for different bytes, so folders "A" and "a" are told apart here and
    // their contents do not mix.
    if (partA != partB) return Compare(partA, partB) < 0;
    if (fileA) return false;  // the same path
    restA.remove_prefix(slashA + 1);
    restB.remove_prefix(slashB + 1);
  }
}

}  // namespace kalivue
