// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;

namespace kalivue {

// The text as a QR code, black on white with its quiet zone, each module
// `modulePixels` wide; null when it does not fit in one.
QImage QrCodeImage(const QString& text, int modulePixels);

// The remote's box: the page's address with its one-time pairing code, as a
// QR code for the phone's camera and as text to type, or why the remote
// cannot listen. It follows each new code while open.
class PairingBox final : public QDialog {
  Q_OBJECT

 public:
  explicit PairingBox(QWidget* parent = nullptr);

  // The address to open, "http://ADDRESS:PORT/?pair=CODE", and the code.
  void SetAddress(const QString& address, const QString& code);
  // The remote does not listen, and why.
  void SetProblem(const QString& problem);

 private:
  QLabel* qr_;
  QLabel* text_;
};

}  // namespace kalivue
