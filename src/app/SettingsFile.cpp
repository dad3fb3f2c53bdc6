// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsFile.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>

#include "show/DelayTable.h"

namespace kalivue {
namespace {

const QString kGroup = QStringLiteral("show");

// Reads one key, leaving `value` at its default when the key is absent and
// noting the first key whose value cannot be taken.
class KeyReader {
 public:
  explicit KeyReader(QSettings& file) : file_(file) {}

  void Flag(const char* key, bool& value) {
    const QVariant stored = file_.value(QLatin1String(key));
    if (!stored.isValid()) return;
    const QString text = stored.toString().trimmed().toLower();
    if (text == QLatin1String("true")) value = true;
    else if (text == QLatin1String("false")) value = false;
    else Reject(key, text);
  }

  void Text(const char* key, std::string& value) {
    const QVariant stored = file_.value(QLatin1String(key));
    if (stored.isValid()) value = stored.toString().toStdString();
  }

  // Anything `parse` refuses keeps the default.
  template <typename Parse>
  void Choice(const char* key, Parse parse) {
    const QVariant stored = file_.value(QLatin1String(key));
    if (stored.isValid() && !parse(stored.toString().trimmed())) Reject(key, stored.toString());
  }

  const std::string& Problem() const { return problem_; }

 private:
  void Reject(const char* key, const QString& text) {
    if (problem_.empty())
      problem_ = QStringLiteral("'%1' is not a value for %2").arg(text, QLatin1String(key)).toStdString();
  }

  QSettings& file_;
  std::string problem_;
};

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
  KeyReader read(file);
  read.Choice("delay", [&](const QString& text) {
    bool number = false;
    const int interval = text.toInt(&number);
    if (!number || !DelayItemFor(interval)) return false;
    options.delayInterval = interval;
    return true;
  });
  read.Flag("music", options.music);
  read.Flag("fullScreen", options.fullScreen);
  read.Flag("subfolders", options.subfolders);
  read.Flag("shuffle", options.shuffle);
  read.Flag("unattended", options.unattended);
  read.Text("screen", options.screen);
  read.Choice("transition",
              [&](const QString& text) { return ParseTransition(text.toStdString(), options.transition); });
  read.Choice("fill", [&](const QString& text) { return ParseFill(text.toStdString(), options.fill); });
  read.Flag("caption", options.caption);
  if (!read.Problem().empty()) {
    warning =
        QStringLiteral("%1: %2; the defaults are used").arg(path, QString::fromStdString(read.Problem())).toStdString();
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
    file.setValue(QStringLiteral("delay"), options.delayInterval);
    file.setValue(QStringLiteral("music"), options.music);
    file.setValue(QStringLiteral("fullScreen"), options.fullScreen);
    file.setValue(QStringLiteral("subfolders"), options.subfolders);
    file.setValue(QStringLiteral("shuffle"), options.shuffle);
    file.setValue(QStringLiteral("unattended"), options.unattended);
    file.setValue(QStringLiteral("screen"), QString::fromStdString(options.screen));
    file.setValue(QStringLiteral("transition"), QString::fromStdString(TransitionText(options.transition)));
    file.setValue(QStringLiteral("fill"), QString::fromStdString(FillText(options.fill)));
    file.setValue(QStringLiteral("caption"), options.caption);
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
