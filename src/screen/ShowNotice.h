// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "screen/FleetingSign.h"

namespace kalivue {

// A failure told without stopping the show: a small notice drawn on the show
// screen itself, at its bottom-left corner, gone after a few seconds. A new
// notice replaces the one on screen.
//
// UI thread only.
class ShowNotice final : public FleetingSign {
  Q_OBJECT

 public:
  explicit ShowNotice(QWidget* show);

  void Tell(const QString& text);
  const QString& Text() const { return text_; }

  static constexpr int kShownMs = 6000;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace kalivue
