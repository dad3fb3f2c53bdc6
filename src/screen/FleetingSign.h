// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>

namespace kalivue {

// A sign drawn over the show for a moment: a child widget of the show
// screen (no window of its own, so it takes no focus and needs no window
// manager) that takes no input and hides itself after `shownMs`. Showing it
// again starts its time again.
//
// UI thread only.
class FleetingSign : public QWidget {
 public:
  FleetingSign(QWidget* show, int shownMs);

 protected:
  // Places the sign at `place` (the show's coordinates), above the picture.
  void ShowAt(const QRect& place);

 private:
  QTimer hide_;
};

}  // namespace kalivue
