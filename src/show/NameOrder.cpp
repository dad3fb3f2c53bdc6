#include "show/NameOrder.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include <QLocale>
#include <QString>

namespace kalivue {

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
  return a < b ? -1 : 1;
}

void NameOrder::Sort(std::vector<std::string>& names) const {
  struct Keyed {
    std::string name;
    std::optional<QCollatorSortKey> key;
    QString folded;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) {
    const QString text = QString::fromUtf8(name);
    if (cLocale_) keyed.push_back({std::move(name), std::nullopt, text.toCaseFolded()});
    else keyed.push_back({std::move(name), collator_.sortKey(text), {}});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    const int order = a.key ? a.key->compare(*b.key) : a.folded.compare(b.folded);
    if (order != 0) return order < 0;
    return a.name < b.name;
  });
  for (size_t i = 0; i < keyed.size(); ++i) names[i] = std::move(keyed[i].name);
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
    const std::string partA(restA.substr(0, slashA));
    const std::string partB(restB.substr(0, slashB));
    if (partA != partB) return Compare(partA, partB) < 0;
    if (fileA) return false;  // the same path
    restA.remove_prefix(slashA + 1);
    restB.remove_prefix(slashB + 1);
  }
}

}  // namespace kalivue
