// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/PairingBox.h"

#include <memory>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <qrencode.h>

namespace kalivue {
namespace {

// Draws a text as a QR code and shows it in a dialog with the same address and its pairing code as
// text. The constructor builds the widgets once; SetAddress and SetProblem then switch the same
// two labels between a code to scan and an error message. The constant is the white margin, in
// modules, that QrCodeImage leaves on each side.
constexpr int kQuietModules = 4;

}  // namespace

QImage QrCodeImage(const QString& text, int modulePixels) {
  const QByteArray bytes = text.toUtf8();
  // Version 0 lets libqrencode choose the smallest symbol that holds the text. The deleter frees
  // the code on the early return as well.
  const std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M),
                                                        QRcode_free);
  if (!code) return {};
  // A symbol 25 modules wide becomes 33 with both margins, so 6 pixels per module give an image
  // 198 pixels square.
  const int modules = code->width + 2 * kQuietModules;
  QImage image(modules * modulePixels, modules * modulePixels, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      // The low bit of each module is whether it is dark.
      if (code->data[y * code->width + x] & 1)
        painter.fillRect((x + kQuietModules) * modulePixels, (y + kQuietModules) * modulePixels, modulePixels,
                         modulePixels, Qt::black);
  return image;
}

PairingBox::PairingBox(QWidget* parent) : QDialog(parent), qr_(new QLabel(this)), text_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Télécommande"));
  auto* layout = new QVBoxLayout(this);
  qr_->setAlignment(Qt::AlignCenter);
  text_->setAlignment(Qt::AlignCenter);
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The address on one line, as wide as a phone's camera needs the code.
  text_->setMinimumWidth(fontMetrics().averageCharWidth() * 56);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fermer"));
  // Close has the reject role, so the button box reports it through rejected.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(qr_);
  layout->addWidget(text_);
  layout->addWidget(buttons);
}

void PairingBox::SetAddress(const QString& address, const QString& code) {
  qr_->setPixmap(QPixmap::fromImage(QrCodeImage(address, 6)));
  // An earlier SetProblem may have hidden the label.
  qr_->show();
  // The tags make this rich text, so both values are escaped. The two-argument arg() fills both
  // places in one pass, so a "%2" inside the address is not replaced.
  text_->setText(QStringLiteral("Sur le téléphone, lisez ce code ou ouvrez :<br><b>%1</b><br>Code d'appairage : "
                                "<b>%2</b> (valable quelques minutes, une seule fois)")
                     .arg(address.toHtmlEscaped(), code.toHtmlEscaped()));
}

void PairingBox::SetProblem(const QString& problem) {
  qr_->hide();
  text_->setText(problem.toHtmlEscaped());
}

}  // namespace kalivue
