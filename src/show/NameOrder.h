// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include <QCollator>

namespace kalivue {

// The order of the picture and sound lists: the locale's case-insensitive
// collation, digits compared as characters; names that collate equal (they
// differ only in case) fall back to their bytes, so the order never depends on
// the order of a folder's entries.
//
// One instance per thread: a collator is not shared between threads.
class NameOrder {
 public:
  NameOrder();

  // Negative, zero or positive as `a` sorts before, with or after `b`; zero
  // only for the same bytes.
  int Compare(const std::string& a, const std::string& b) const;

  // Sorts bare names, computing each name's key once.
  void Sort(std::vector<std::string>& names) const;

  // The order of paths relative to a listed folder, as a recursive listing
  // gives them: a folder's own pictures, then its subfolders' in name order.
  // "b.jpg" < "a/z.jpg" (pictures first) and "a/z.jpg" < "b/a.jpg".
  bool PathLess(const std::string& a, const std::string& b) const;

 private:
  QCollator collator_;
  bool cLocale_;  // Qt's C-locale sort keys ignore the case setting: case is folded here
};

}  // namespace kalivue
