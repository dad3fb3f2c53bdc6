// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "show/ShowPace.h"

class QToolButton;

namespace Ui {
class Tcommandes;
}

namespace kalivue {

// What the bar's buttons and keys ask of the rest of the program. An empty
// function does nothing. The bar calls each one inside its own handler and
// hands any exception to HandleError, so the callbacks may simply throw.
struct BarActions {
  std::function<void()> ShowFirst;
  std::function<void()> ShowPrevious;
  std::function<void()> ShowNext;
  std::function<void()> ShowLast;
  std::function<void()> ToggleMusic;
};

// The manual control bar: a borderless strip of buttons, made when first
// needed (or once the show's first reveal has ended) and kept hidden; manual
// mode shows it modally with exec(). Every close of it, shown or hidden, runs
// FormClose exactly once, which has the show's pace put back the delay saved
// on entering manual mode, in Timer1 and in the menu's marks.
//
// Threads: everything here runs on the UI thread. The bar keeps a reference
// to the pace, which must outlive it.
class Tcommandes : public QDialog {
  Q_OBJECT

 public:
  Tcommandes(ShowPace& pace, BarActions actions, QWidget* parent = nullptr);
  ~Tcommandes() override;

  static constexpr int kWidth = 258;
  static constexpr int kHeight = 33;

  // Runs the close steps. On the shown bar this also hides it and ends exec();
  // on the hidden bar it leaves it hidden.
  void Close();

  // The music button is greyed and inert when the folder has no sound file.
  void SetMusicButtonEnabled(bool enabled);
  bool MusicButtonEnabled() const;

  void done(int result) override;

  // Flush with the bottom-right corner of the show: where the bar first
  // shows, and where it goes when the show moves to another screen.
  void MoveToCorner();
  // The show is on `screen` (desktop coordinates): the bar goes to its corner.
  void PlaceOn(const QRect& screen);

 public slots:
  void DebutClick();
  void BGAClick();
  void AutoClick();
  void BDRClick();
  void FinClick();
  void BmusClick();
  void SpeedButton1Click();

 protected:
  void FormCreate();
  void FormClose();
  void FormKeyDown(int key);
  void FormKeyPress(QChar character);

  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetUpLook();

  std::unique_ptr<Ui::Tcommandes> ui_;
  ShowPace& pace_;
  BarActions actions_;
  QRect showScreen_;  // as the show told it; none: the screen the bar is on
};

}  // namespace kalivue
