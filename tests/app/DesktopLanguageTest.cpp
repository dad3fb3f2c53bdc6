// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DesktopLanguage.h"

#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kalivue {
namespace {

// Reads the words in Qt's own folder picker before and after a translation catalogue is installed.
// PickerTexts builds a new dialog at each call, without showing it, and LabelTexts gathers the
// text of its labels and buttons. The English check has to come first, as the French catalogue
// applies to the pickers built after it.
QStringList LabelTexts(const QWidget& widget) {
  QStringList texts;
  for (const QLabel* label : widget.findChildren<QLabel*>()) texts << label->text();
  for (const QPushButton* button : widget.findChildren<QPushButton*>()) texts << button->text();
  return texts;
}

// The picker the other-folder command opens, as Qt draws it itself.
QStringList PickerTexts() {
  QFileDialog picker(nullptr, QStringLiteral("Choisissez un dossier :"));
  // A native dialog would be drawn by the desktop, and its words could not be found among the
  // child widgets.
  picker.setOption(QFileDialog::DontUseNativeDialog);
  picker.setFileMode(QFileDialog::Directory);
  picker.setOption(QFileDialog::ShowDirsOnly);
  return LabelTexts(picker);
}

TEST(DesktopLanguageTest, AFrenchDesktopGetsAFrenchPicker) {
  // A language Qt has no catalogue for leaves the dialogs as they are.
  EXPECT_FALSE(InstallQtTranslations(QLocale(QLocale::Swahili, QLocale::Kenya)));
  EXPECT_TRUE(PickerTexts().contains(QStringLiteral("Look in:")));

  ASSERT_TRUE(InstallQtTranslations(QLocale(QLocale::French, QLocale::France)))
      << "no qtbase_fr.qm (qt6-translations-l10n) in "
      << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
  const QStringList texts = PickerTexts();
  EXPECT_TRUE(texts.contains(QStringLiteral("Voir dans :"))) << texts.join(QLatin1Char('|')).toStdString();
  // The "&" marks the keyboard shortcut and is part of what text() returns.
  EXPECT_TRUE(texts.contains(QStringLiteral("&Choisir"))) << texts.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Annuler"))) << texts.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(texts.contains(QStringLiteral("Look in:")));
}

}  // namespace
}  // namespace kalivue
