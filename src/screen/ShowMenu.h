// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "base/ShowOptions.h"
#include "screen/ScreenChoice.h"
#include "show/DelayTable.h"

namespace kalivue {

// Pop: the show menu. Attached to no control; opened by F1 and the screen's
// top-left corner. It owns the marks of the five radio items: Qt's own
// toggling on a click is undone, so only the handlers move a mark.
class ShowMenu final : public QMenu, public DelayMarks {
 public:
  explicit ShowMenu(QWidget* parent = nullptr);

  bool IsMarked(RadioItem item) const override;
  void SetMarked(RadioItem item, bool marked) override;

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
  // Beyond the first menu, below its items.
  QAction* Sousdossiers;
  QAction* Ordrealeatoire;
  QAction* Sanssurveillance;
  QMenu* Ecran;        // the screens, filled when the menu opens
  QMenu* Transitions;  // radio items whose data() is a transition code
  QAction* Fondflou;
  QAction* Legende;

  // The marks of the items beyond the first menu, from the options in force.
  void ShowOptionMarks(const ShowOptions& options);
  // The transition item picked, if `picked` is one.
  std::optional<TransitionChoice> TransitionPicked(const QAction* picked) const;
  // Fills Ecran with `screens` by name and size, `current` marked.
  void ListScreens(const ScreenList& screens, const QString& current);
  // The name of the screen picked, if `picked` is one of Ecran's items.
  std::optional<QString> ScreenPicked(const QAction* picked) const;

 private:
  QAction* RadioAction(RadioItem item) const;
  QMenu* Level(const QString& caption, QAction*& entry);
  void ShowMarks();

  QActionGroup* radioGroup_;
  QActionGroup* transitionGroup_;
  // Where a menu cannot open beside another: the entries that open the
  // levels below in the menu's place (null elsewhere).
  QAction* ecranEntry_ = nullptr;
  QAction* transitionsEntry_ = nullptr;
  QActionGroup* screenGroup_;
  std::array<bool, 5> marks_{};
};

}  // namespace kalivue
