// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screen/FleetingSign.h"

namespace kalivue {

// The small sign in the show screen's top-right corner that says for a
// moment that the show has paused (two bars) or goes on (a triangle). It
// takes no input and draws over the picture, translucent.
class PauseMark final : public FleetingSign {
 public:
  explicit PauseMark(QWidget* screen);

  void Flash(bool paused);
  bool ShowsPause() const { return isVisible() && paused_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool paused_ = false;
};

}  // namespace kalivue
