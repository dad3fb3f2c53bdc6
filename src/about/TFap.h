// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <memory>

class QTextEdit;
class QFrame;
class QToolButton;

namespace Ui {
class TFap;
}

namespace kalivue {

class MoveTimer;

// The about box: a borderless picture with eight credit lines rising without
// end in a black panel, and two flat buttons. Made once, hidden, when first
// needed or once the show's first reveal has ended; shown modally (exec) as
// often as the user likes. Every opening starts a new scroller; every
// closing, however it comes, asks that scroller to stop and does not wait
// for it.
class TFap : public QDialog {
  Q_OBJECT

 public:
  explicit TFap(QWidget* parent = nullptr);
  ~TFap() override;

  QTextEdit* Gen() const;
  QFrame* P1() const;
  QToolButton* SpeedButton1() const;
  QToolButton* SpeedButton2() const;

  // The scroller of the current opening; null while the box is closed.
  std::shared_ptr<MoveTimer> Scroller() const { return scroller_; }

  // The show is on `screen` (desktop coordinates): the box opens centred on it.
  void PlaceOn(const QRect& screen) { showScreen_ = screen; }

 public slots:
  void GenClick();           // "FERMER"
  void SpeedButton2Click();  // "Ecrire à l'auteur"

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void FormClose();

  std::unique_ptr<Ui::TFap> ui_;
  std::shared_ptr<MoveTimer> scroller_;
  QRect showScreen_;  // as the show told it; none: the screen the box is on
};

}  // namespace kalivue
