// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsFile.h"

#include <cstdio>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>

#include "base/ShowChoices.h"

namespace kalivue {
namespace {

const QString kGroup = QStringLiteral("show");

// The value the file gives a choice, as its parse takes it: a hand-edited
// file may have spaces around a word or a number, and a flag in capitals;
// a name is taken as it stands.
QString ValueText(const ShowChoice& choice, const QVariant& stored) {
  // Qt reads a value with commas written by hand, unquoted, as a list.
  const QString text =
      stored.typeId() == QMetaType::QStringList ? stored.toStringList().join(QLatin1Char(',')) : stored.toString();
  if (choice.syntax == ValueSyntax::Name) return text;
  if (choice.syntax == ValueSyntax::Flag) return text.trimmed().toLower();
  return text.trimmed();
}

// Qt's INI reader takes almost anything; a file that is not short UTF-8 text
// was not written by us nor by hand.
bool LooksLikeText(const QString& path) {
  constexpr qint64 kMostBytes = 64 * 1024;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMostBytes) return false;
  const QByteArray bytes = file.readAll();
  if (bytes.contains('\0')) return false;
  QStringDecoder utf8(QStringDecoder::Utf8);
  [[maybe_unused]] const QString decoded = utf8.decode(bytes);  // decoding is what finds bad bytes
  return !utf8.hasError();
}

// Files written before any delay could be chosen kept the menu's delay as
// the timer's interval in milliseconds, under "delay": one of the four
// items' is taken as that item's delay; the new key, when there, wins.
void TakeSeedDelay(QSettings& file, ShowOptions& options) {
  bool number = false;
  const int interval = file.value(QStringLiteral("delay")).toString().trimmed().toInt(&number);
  for (const Delay& delay : kDelays)
    if (number && interval == DelayInterval(delay.seconds)) options.delay = delay.seconds;
}

// The line of `key` under [show] as written, for a value Qt would cut at
// its first ';' (a comment to Qt) when it is not quoted: a schedule by days
// written by hand. Nothing when the value is quoted or not there.
std::optional<QString> UnquotedLine(const QString& path, const char* key) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
  bool inGroup = false;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) inGroup = trimmed == QStringLiteral("[%1]").arg(kGroup);
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    if (!inGroup || equals < 0 || trimmed.left(equals).trimmed() != QLatin1String(key)) continue;
    const QString value = trimmed.mid(equals + 1).trimmed();
    if (value.startsWith(QLatin1Char('"'))) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace

QString SettingsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/kalivue/kalivue.conf");
}

ShowOptions ReadSettings(const QString& path, std::string& warning) {
  warning.clear();
  const ShowOptions defaults;
  const QFileInfo info(path);
  if (!info.exists()) return defaults;
  if (!info.isFile() || !info.isReadable()) {
    warning = QStringLiteral("cannot read %1; the defaults are used").arg(path).toStdString();
    return defaults;
  }
  QSettings file(path, QSettings::IniFormat);
  if (file.status() != QSettings::NoError || !LooksLikeText(path)) {
    warning = QStringLiteral("%1 is damaged; the defaults are used").arg(path).toStdString();
    return defaults;
  }
  ShowOptions options;
  file.beginGroup(kGroup);
  TakeSeedDelay(file, options);
  for (const ShowChoice& choice : ShowChoices()) {
    const QVariant stored = file.value(QLatin1String(choice.settingsKey));
    if (!stored.isValid()) continue;  // a key left out keeps its default
    QString text = ValueText(choice, stored);
    if (choice.key == ChoiceKey::awake) text = UnquotedLine(path, choice.settingsKey).value_or(text);
    if (choice.parse(text.toStdString(), options)) continue;
    // A schedule is written by hand at length: a mistake in it costs the
    // frame its nights, not the other choices.
    if (choice.key == ChoiceKey::awake) {
      warning = QStringLiteral("%1: %2; always awake")
                    .arg(path, QString::fromStdString(choice.explain(text.toStdString())))
                    .toStdString();
      continue;
    }
    const QString shown = choice.syntax == ValueSyntax::Flag ? text : stored.toString();
    warning = QStringLiteral("%1: '%2' is not a value for %3; the defaults are used")
                  .arg(path, shown, QLatin1String(choice.settingsKey))
                  .toStdString();
    return defaults;
  }
  return options;
}

bool WriteSettings(const QString& path, const ShowOptions& options, std::string& warning) {
  warning.clear();
  if (!QDir().mkpath(QFileInfo(path).path())) {
    warning = QStringLiteral("cannot make the folder of %1").arg(path).toStdString();
    return false;
  }
  // A file that is not a regular one (a folder, a device) is left alone.
  const QFileInfo info(path);
  if (info.exists() && !info.isFile()) {
    warning = QStringLiteral("%1 is not a file; the choices are not remembered").arg(path).toStdString();
    return false;
  }
  // Written whole into a new file beside the old one, which it then replaces:
  // a write that fails half-way leaves the previous choices, and a damaged
  // file is never merged into the new one.
  QTemporaryFile fresh(path + QStringLiteral(".XXXXXX"));
  if (!fresh.open()) {
    warning = QStringLiteral("cannot write %1; the choices are not remembered").arg(path).toStdString();
    return false;
  }
  fresh.close();
  {
    QSettings file(fresh.fileName(), QSettings::IniFormat);
    file.beginGroup(kGroup);
    for (const ShowChoice& choice : ShowChoices())
      file.setValue(QLatin1String(choice.settingsKey), QString::fromStdString(choice.print(options)));
    file.endGroup();
    file.sync();
    if (file.status() != QSettings::NoError) {
      warning = QStringLiteral("cannot write %1; the choices are not remembered").arg(path).toStdString();
      return false;
    }
  }
  if (std::rename(QFile::encodeName(fresh.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
    warning = QStringLiteral("cannot replace %1; the choices are not remembered").arg(path).toStdString();
    return false;
  }
  fresh.setAutoRemove(false);
  return true;
}

}  // namespace kalivue
