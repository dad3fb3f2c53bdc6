// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/SleepCover.h"

#include <QPainter>

namespace kalivue {

// Covers the show with black whose opacity follows an animation from 0 to 255. Each step stores
// alpha_ and asks for a repaint, which paintEvent fills with. FadeIn starts it and Lift ends it at
// once.
SleepCover::SleepCover(QWidget* show) : QWidget(show) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
  fade_.setStartValue(0);
  fade_.setEndValue(255);
  fade_.setDuration(kFadeMs);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    alpha_ = value.toInt();
    update();
  });
}

void SleepCover::FadeIn() {
  setGeometry(parentWidget()->rect());
  alpha_ = 0;
  show();
  raise();
  // Before the window is up there is no picture to fade from.
  if (!window()->isVisible()) {
    alpha_ = 255;
    return;
  }
  fade_.start();
}

void SleepCover::Lift() {
  // Lift leaves alpha_ as it is: Dark() also asks for visibility, and FadeIn starts again from 0.
  fade_.stop();
  hide();
}

void SleepCover::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, alpha_));
}

}  // namespace kalivue
