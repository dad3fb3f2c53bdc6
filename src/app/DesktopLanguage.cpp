// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DesktopLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kalivue {

bool InstallQtTranslations(const QLocale& language) {
  // Owned by the application, which keeps using it until it ends.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace kalivue
