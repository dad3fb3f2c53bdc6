#pragma once

#include <array>

#include <QAction>
#include <QActionGroup>
#include <QMenu>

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

  // Opens the menu at the screen's top-left corner and returns the item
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

 private:
  QAction* RadioAction(RadioItem item) const;
  void ShowMarks();

  QActionGroup* radioGroup_;
  std::array<bool, 5> marks_{};
};

}  // namespace kalivue
