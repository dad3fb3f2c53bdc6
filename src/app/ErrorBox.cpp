// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ErrorBox.h"

#include <QMessageBox>

#include "base/OverShow.h"

namespace kalivue {

void ShowErrorBox(const QString& text, QWidget* show) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Kalivue"), text, QMessageBox::Ok, show);
  // The show screen stays on top of everything; the box must come above it.
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  ExecOverShow(box, show, OverShowPlace::Centred);
}

}  // namespace kalivue
