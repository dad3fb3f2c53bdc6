// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/FleetingSign.h"

namespace kalivue {

// Starts hidden; ShowAt places the sign, lifts it over its siblings and restarts the single-shot
// timer, so a second call prolongs the display instead of stacking another timeout.
FleetingSign::FleetingSign(QWidget* show, int shownMs) : QWidget(show) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
  hide_.setSingleShot(true);
  hide_.setInterval(shownMs);
  connect(&hide_, &QTimer::timeout, this, &QWidget::hide);
}

void FleetingSign::ShowAt(const QRect& place) {
  setGeometry(place);
  show();
  raise();
  update();
  hide_.start();
}

}  // namespace kalivue
