// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace kalivue {

// The black over the show while the frame sleeps: it fades in over the
// picture, then stands still (nothing under it is drawn again), and goes at
// once when the frame wakes, the next picture coming in by its transition.
// It takes no input: a pointer that moves over it wakes the frame.
class SleepCover final : public QWidget {
 public:
  static constexpr int kFadeMs = 1500;

  explicit SleepCover(QWidget* show);

  void FadeIn();
  void Lift();
  // Black all over, the fade done.
  bool Dark() const { return isVisible() && alpha_ == 255; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVariantAnimation fade_;
  int alpha_ = 0;
};

}  // namespace kalivue
