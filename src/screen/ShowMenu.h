// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "base/ShowChoices.h"
#include "screen/ScreenChoice.h"
#include "show/DelayTable.h"

namespace kalivue {

// Pop: the show menu. Attached to no control; opened by F1 and the screen's
// top-left corner. It owns the marks of the five radio items: Qt's own
// toggling on a click is undone, so only the handlers move a mark. Its
// entries and their captions come from the table of the show's choices.
class ShowMenu final : public QMenu, public DelayMarks {
 public:
  explicit ShowMenu(QWidget* parent = nullptr);

  bool IsMarked(RadioItem item) const override;
  void SetMarked(RadioItem item, bool marked) override;
  // The level of the long delays marks the delay; one it does not offer
  // gets an entry of its own at its end, marked, while it is in force.
  void MarkOtherDelay(std::optional<int> seconds) override;

  // Opens the menu at the show screen's top-left corner and returns the item
  // picked, or null when it was dismissed.
  QAction* Popup();

  QAction* Chd;
  QAction* d5s;
  QAction* d10s;
  QAction* d15s;
  QAction* d20s;
  QAction* dm;
  QAction* Ambiancesonore1;
  QAction* Zoomautomatique1;
  QAction* Infos1;
  QAction* Quitter;

  // Below them, an entry for each of the table's other choices: the check
  // item of the choice, or the entry that opens its level of values.
  QAction* Entry(ChoiceKey key) const { return entries_[Index(key)]; }
  // The level of a choice that has one (null for the others).
  QMenu* Level(ChoiceKey key) const { return levels_[Index(key)]; }
  // Last, the frame put to sleep until its schedule wakes it.
  QAction* Veille;
  QAction* Telecommande;
  QAction* OublierTelecommandes;

  // The marks of those entries and levels, from the options in force (the
  // delays' excepted: those are the show's pace's).
  void ShowOptionMarks(const ShowOptions& options);
  // The choice an item picked makes, if it is one of those: its key and the
  // value picked (for a check item, the value its mark did not show).
  struct ChoicePick {
    ChoiceKey key;
    std::string value;
  };
  std::optional<ChoicePick> ChoicePicked(const QAction* picked) const;
  // Fills the screen's level with `screens` by name and size, `current`
  // marked.
  void ListScreens(const ScreenList& screens, const QString& current);

 private:
  static std::size_t Index(ChoiceKey key) { return static_cast<std::size_t>(key); }
  QAction* RadioAction(RadioItem item) const;
  QAction* CheckItem(const QString& caption);
  void AddChoice(const ShowChoice& choice);
  void FillLevel(ChoiceKey key, const std::vector<ChoiceValue>& values);
  void ShowMarks();

  QActionGroup* radioGroup_;
  std::array<QAction*, kChoiceCount> entries_{};
  std::array<QMenu*, kChoiceCount> levels_{};
  std::array<QActionGroup*, kChoiceCount> levelGroups_{};
  std::array<bool, 5> marks_{};
  QAction* oddDelay_ = nullptr;  // and the separator before it
  QAction* oddDelayApart_ = nullptr;
};

}  // namespace kalivue
