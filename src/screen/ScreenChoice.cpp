// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/ScreenChoice.h"

#include <QStringList>

namespace kalivue {

// Turns the window system's screen list into a choice of one screen, and into text that describes
// the screens. ScreenNamed resolves a typed name or number to the screen's own name, and
// PickScreen finds the index of such a name in the list it is given. A name still means the same
// screen after the list is reordered, which an index would not.
std::optional<QString> ScreenNamed(const ScreenList& list, const QString& nameOrNumber) {
  // A name wins over a number: a screen may well be called "2".
  for (const ScreenInfo& screen : list.screens)
    if (screen.name == nameOrNumber) return screen.name;
  bool isNumber = false;
  const int number = nameOrNumber.toInt(&isNumber);
  // With two screens, "2" gives index 1, while "0", "3" and "-1" give nullopt.
  if (isNumber && number >= 1 && number <= static_cast<int>(list.screens.size()))
    return list.screens[static_cast<size_t>(number - 1)].name;
  return std::nullopt;
}

int PickScreen(const ScreenList& list, const QString& chosen) {
  const int count = static_cast<int>(list.screens.size());
  if (count == 0) return -1;
  if (!chosen.isEmpty())
    for (int i = 0; i < count; ++i)
      if (list.screens[static_cast<size_t>(i)].name == chosen) return i;
  // A primary outside the list falls back to index 0, which exists because an empty list has
  // already returned.
  return list.primary >= 0 && list.primary < count ? list.primary : 0;
}

namespace {

QString Size(const ScreenInfo& screen) {
  return QStringLiteral("%1x%2").arg(screen.geometry.width()).arg(screen.geometry.height());
}

}  // namespace

QString ScreenTable(const ScreenList& list) {
  QString table;
  for (size_t i = 0; i < list.screens.size(); ++i) {
    const ScreenInfo& screen = list.screens[i];
    table += QStringLiteral("%1  %2  %3  scale %4%5\n")
                 .arg(i + 1)
                 .arg(screen.name, Size(screen))
                 .arg(screen.dpr)
                 .arg(static_cast<int>(i) == list.primary ? QStringLiteral("  primary") : QString());
  }
  return table;
}

QString ScreenNames(const ScreenList& list) {
  QStringList names;
  for (size_t i = 0; i < list.screens.size(); ++i)
    names << QStringLiteral("%1 %2 (%3)").arg(i + 1).arg(list.screens[i].name, Size(list.screens[i]));
  return names.join(QStringLiteral(", "));
}

QString ScreenLabel(const ScreenInfo& screen) {
  return QStringLiteral("%1 (%2 × %3)").arg(screen.name).arg(screen.geometry.width()).arg(screen.geometry.height());
}

}  // namespace kalivue
