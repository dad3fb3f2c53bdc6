#include "app/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>

namespace kalivue {

void ShowErrorBox(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Kalivue"), text, QMessageBox::Ok,
                  QApplication::activeWindow());
  // The show screen stays on top of everything; the box must come above it.
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

}  // namespace kalivue
