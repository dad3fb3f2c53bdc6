// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/TFap.h"

#include "about/AboutPicture.h"
#include "about/DecodeText.h"
#include "about/MoveTimer.h"
#include "about/StoredTexts.h"
#include "base/OverShow.h"
#include "ui_TFap.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

namespace kalivue {

namespace {

constexpr auto StopWaitOnDestroy = std::chrono::milliseconds(2000);

QString Decoded(std::string_view scrambled) {
  const std::string plain = DecodeText(CreditKey, scrambled);
  return QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size()));
}

}  // namespace

TFap::TFap(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TFap>()) {
  // Stay on top so the box comes up above the stay-on-top show screen, even
  // with no window manager to raise it.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setModal(true);
  ui_->setupUi(this);
  connect(ui_->SpeedButton1, &QToolButton::clicked, this, &TFap::GenClick);
  connect(ui_->SpeedButton2, &QToolButton::clicked, this, &TFap::SpeedButton2Click);
  // The program may end while the box is open: its scroller stops first.
  if (QCoreApplication::instance() != nullptr) {
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &TFap::FormClose);
  }
  FormCreate();
}

TFap::~TFap() {
  if (scroller_) {
    const auto scroller = scroller_;
    FormClose();
    // Stopped, the worker waits for nothing, so this wait cannot deadlock; it
    // only keeps a thread from outliving the box at the program's end.
    scroller->WaitFinished(StopWaitOnDestroy);
  }
}

QTextEdit* TFap::Gen() const { return ui_->Gen; }
QFrame* TFap::P1() const { return ui_->P1; }
QToolButton* TFap::SpeedButton1() const { return ui_->SpeedButton1; }
QToolButton* TFap::SpeedButton2() const { return ui_->SpeedButton2; }

void TFap::FormCreate() {
  // The form paints no background: the picture covers it, and its transparent
  // colour cuts the window's shape.
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);

  const QImage image = AboutPicture();
  QPixmap picture = QPixmap::fromImage(image);
  const QBitmap shape = picture.createMaskFromColor(TransparentColour(image), Qt::MaskInColor);
  picture.setMask(shape);
  ui_->Image1->setPixmap(picture);
  ui_->Image1->resize(picture.size());
  setFixedSize(picture.size());
  setMask(shape);

  QFont credits;
  if (QFontDatabase::families().contains(QStringLiteral("Gen"), Qt::CaseInsensitive)) {
    credits.setFamily(QStringLiteral("Gen"));
  }
  credits.setPixelSize(16);
  credits.setWeight(QFont::Normal);
  ui_->Gen->setFont(credits);
  // The credits take no click, no wheel and no selection: only the two
  // buttons answer the pointer.
  ui_->Gen->setAttribute(Qt::WA_TransparentForMouseEvents);
  QTextOption centred(Qt::AlignHCenter);
  centred.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  ui_->Gen->document()->setDefaultTextOption(centred);
  ui_->Gen->document()->setDocumentMargin(0);

  QStringList lines;
  for (const std::string_view line : CreditLines) {
    lines << Decoded(line);
  }
  ui_->Gen->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFap::FormShow() {
  if (scroller_) {
    FormClose();
  }
  const QRect area = ShowArea(*this, showScreen_);
  move(area.center() - QPoint(width() / 2, height() / 2));
  ui_->Gen->move(0, ui_->P1->height());
  scroller_ = MoveTimer::Create(ui_->Gen, ui_->P1);
  if (!scroller_->Resume()) {
    // No thread to be had: show the credits standing still rather than
    // leave them out of sight below the panel.
    scroller_.reset();
    ui_->Gen->move(0, 0);
  }
}

void TFap::FormClose() {
  if (scroller_) {
    scroller_->Terminate();
    scroller_.reset();
  }
}

void TFap::GenClick() { close(); }

void TFap::SpeedButton2Click() {
  // The desktop decides what opens the target; a target it cannot open simply
  // has no visible effect.
  QDesktopServices::openUrl(QUrl(Decoded(ContactTarget)));
}

void TFap::showEvent(QShowEvent* event) {
  // A window system's restore after a minimise is no new opening.
  if (!event->spontaneous()) {
    FormShow();
  }
  QDialog::showEvent(event);
}

void TFap::hideEvent(QHideEvent* event) {
  if (!event->spontaneous()) {
    FormClose();
  }
  QDialog::hideEvent(event);
}

void TFap::keyPressEvent(QKeyEvent* event) {
  // The box answers no key (a dialog would close on Escape); it closes only
  // by its button or the window system.
  event->ignore();
}

}  // namespace kalivue
