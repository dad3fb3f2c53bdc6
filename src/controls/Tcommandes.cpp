// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Tcommandes.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include "base/ErrorReport.h"
#include "base/OverShow.h"
#include "controls/BarGlyphs.h"
#include "ui_Tcommandes.h"

namespace kalivue {
namespace {

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kLime(0x00, 0xFF, 0x00);

void Call(const std::function<void()>& action) {
  Guarded([&] {
    if (action) action();
  });
}

void SetLetterLook(QToolButton* button, const QColor& colour) {
  // Arial where installed; fontconfig's metric twin otherwise.
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(27);
  button->setFont(font);
  QPalette palette = button->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::ButtonText, colour);
    palette.setColor(group, QPalette::WindowText, colour);
  }
  button->setPalette(palette);
}

}  // namespace

Tcommandes::Tcommandes(ShowPace& pace, BarActions actions, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Tcommandes>()), pace_(pace), actions_(std::move(actions)) {
  // Above the stay-on-top show screen, no frame, no taskbar entry.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Hints show whether or not the window manager made the bar the active window.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  ui_->setupUi(this);
  setFixedSize(kWidth, kHeight);
  SetUpLook();

  connect(ui_->Debut, &QToolButton::clicked, this, &Tcommandes::DebutClick);
  connect(ui_->BGA, &QToolButton::clicked, this, &Tcommandes::BGAClick);
  connect(ui_->Auto, &QToolButton::clicked, this, &Tcommandes::AutoClick);
  connect(ui_->BDR, &QToolButton::clicked, this, &Tcommandes::BDRClick);
  connect(ui_->Fin, &QToolButton::clicked, this, &Tcommandes::FinClick);
  connect(ui_->Bmus, &QToolButton::clicked, this, &Tcommandes::BmusClick);
  connect(ui_->SpeedButton1, &QToolButton::clicked, this, &Tcommandes::SpeedButton1Click);

  FormCreate();
}

Tcommandes::~Tcommandes() = default;

void Tcommandes::SetUpLook() {
  // The strip takes the button face; the form's navy shows only in the
  // one-pixel column the strip leaves at the right edge.
  ui_->Panel3->setBackgroundRole(QPalette::Button);
  ui_->Debut->setIcon(BarGlyphs::Icon(BarGlyphs::Kind::First));
  ui_->BGA->setIcon(BarGlyphs::Icon(BarGlyphs::Kind::Previous));
  ui_->BDR->setIcon(BarGlyphs::Icon(BarGlyphs::Kind::Next));
  ui_->Fin->setIcon(BarGlyphs::Icon(BarGlyphs::Kind::Last));
  ui_->Bmus->setIcon(BarGlyphs::Icon(BarGlyphs::Kind::Music));
  SetLetterLook(ui_->Auto, kRed);
  SetLetterLook(ui_->SpeedButton1, kLime);
}

void Tcommandes::FormCreate() {
  // Once: a dragged bar shows where it was left at the next manual mode.
  MoveToCorner();
}

void Tcommandes::PlaceOn(const QRect& screen) {
  showScreen_ = screen;
  MoveToCorner();
}

void Tcommandes::MoveToCorner() {
  const QRect area = ShowArea(*this, showScreen_);
  move(area.x() + area.width() - kWidth, area.y() + area.height() - kHeight);
}

void Tcommandes::Close() {
  if (isVisible()) done(QDialog::Rejected);
  else FormClose();
}

void Tcommandes::done(int result) {
  // Every way of ending the modal display (Close, reject, a close request from
  // the window system) comes through here once; Qt sends no close event of its
  // own from done(), so the steps cannot run twice.
  FormClose();
  QDialog::done(result);
}

void Tcommandes::closeEvent(QCloseEvent* event) {
  if (isVisible()) {
    done(QDialog::Rejected);
  } else {
    // QWidget::close() on the hidden bar.
    FormClose();
  }
  event->accept();
}

void Tcommandes::FormClose() {
  Guarded([this] { pace_.RestoreSavedDelay(); });
}

void Tcommandes::SetMusicButtonEnabled(bool enabled) { ui_->Bmus->setEnabled(enabled); }

bool Tcommandes::MusicButtonEnabled() const { return ui_->Bmus->isEnabled(); }

void Tcommandes::DebutClick() { Call(actions_.ShowFirst); }
void Tcommandes::BGAClick() { Call(actions_.ShowPrevious); }
void Tcommandes::AutoClick() { Close(); }
void Tcommandes::BDRClick() { Call(actions_.ShowNext); }
void Tcommandes::FinClick() { Call(actions_.ShowLast); }
void Tcommandes::BmusClick() { Call(actions_.ToggleMusic); }

void Tcommandes::SpeedButton1Click() {
  // Off first: the close then sets the interval without starting a countdown,
  // and the show's loop finds the timer off and ends the program.
  Guarded([this] { pace_.Stop(); });
  Close();
}

void Tcommandes::FormKeyDown(int key) {
  switch (key) {
    case Qt::Key_PageUp: Call(actions_.ShowPrevious); break;
    case Qt::Key_PageDown: Call(actions_.ShowNext); break;
    case Qt::Key_End: Call(actions_.ShowLast); break;
    case Qt::Key_Home: Call(actions_.ShowFirst); break;
    default: break;
  }
}

void Tcommandes::FormKeyPress(QChar character) {
  if (character == QChar(27)) Close();
}

void Tcommandes::keyPressEvent(QKeyEvent* event) {
  // Modifiers are not looked at and auto-repeats act like presses. QDialog's
  // own handling is bypassed: its Escape would reject() behind our back and
  // its Enter would look for a default button.
  event->accept();
  FormKeyDown(event->key());
  QChar character;
  if (event->key() == Qt::Key_Escape) character = QChar(27);
  else if (!event->text().isEmpty()) character = event->text().front();
  FormKeyPress(character);
}

void Tcommandes::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Without a window manager nobody raises or focuses the bar for us, and the
  // keys must reach it, not the show screen behind.
  raise();
  activateWindow();
  setFocus(Qt::ActiveWindowFocusReason);
}

void Tcommandes::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kNavy);
}

}  // namespace kalivue
