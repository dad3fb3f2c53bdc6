// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteTokens.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtDebug>

#include "remote/ConstantTime.h"

namespace kalivue {
namespace {

// Keeps the hashes of issued tokens in memory and mirrors them to a file. Issue, Check and Count
// take the mutex, then call Load, which reads the file the first time only; from then on hashes_
// is what counts. Issue and ForgetAll write the whole list back through Save. The token itself
// leaves only as Issue's return value, and Check hashes what it is given to compare like with
// like.
constexpr int kTokenBytes = 32;
constexpr qsizetype kHashBytes = 32;

std::string Hash(std::string_view token) {
  return QCryptographicHash::hash(QByteArrayView(token.data(), qsizetype(token.size())), QCryptographicHash::Sha256)
      .toStdString();
}

}  // namespace

void RemoteTokens::Load() const {
  if (loaded_) return;
  // Set before the file is opened, so one that is missing or won't open is not tried again.
  loaded_ = true;
  if (file_.empty()) return;
  QFile stored(QString::fromStdString(file_));
  if (!stored.open(QIODevice::ReadOnly)) return;
  // A bounded read: the file is ours, but may have been damaged.
  const QByteArray text = stored.read(kMostTokens * 2 * (kHashBytes * 2 + 2));
  for (const QByteArray& line : text.split('\n')) {
    const QByteArray hex = line.trimmed();
    const QByteArray hash = QByteArray::fromHex(hex);
    // fromHex skips characters that aren't hex digits: 64 characters with one bad one still give
    // 32 bytes, and only the trip back to hex shows the damage.
    if (hex.size() == kHashBytes * 2 && hash.size() == kHashBytes && hash.toHex() == hex.toLower())
      hashes_.push_back(hash.toStdString());
  }
  // The newest stay: of 40 hashes the first 8 go.
  if (hashes_.size() > kMostTokens) hashes_.erase(hashes_.begin(), hashes_.end() - kMostTokens);
}

std::string RemoteTokens::Issue() {
  QByteArray bytes(kTokenBytes, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), kTokenBytes / 4);
  const std::string token =
      bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
  const std::lock_guard lock(mutex_);
  Load();
  hashes_.push_back(Hash(token));
  if (hashes_.size() > kMostTokens) hashes_.erase(hashes_.begin());
  Save();
  return token;
}

bool RemoteTokens::Check(std::string_view token) const {
  if (token.empty()) return false;
  const std::string hash = Hash(token);
  const std::lock_guard lock(mutex_);
  Load();
  bool found = false;
  // No early exit, so the time taken doesn't tell which hash matched.
  for (const std::string& stored : hashes_) found |= ConstantTimeEqual(hash, stored);
  return found;
}

void RemoteTokens::ForgetAll() {
  const std::lock_guard lock(mutex_);
  // Counts as loaded, or a later Load could bring back hashes from a file that Save failed to
  // replace.
  loaded_ = true;
  hashes_.clear();
  Save();
}

std::size_t RemoteTokens::Count() const {
  const std::lock_guard lock(mutex_);
  Load();
  return hashes_.size();
}

void RemoteTokens::Save() const {
  // No file: the tokens last for this run only.
  if (file_.empty()) return;
  const QString path = QString::fromStdString(file_);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  // Permissions come before the first hash is written. Until commit, QSaveFile leaves the old file
  // as it was.
  bool saved = file.open(QIODevice::WriteOnly) && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  for (const std::string& hash : hashes_)
    saved = saved && file.write(QByteArray::fromStdString(hash).toHex() + '\n') > 0;
  if (saved) saved = file.commit();
  if (!saved)
    qWarning().noquote() << QStringLiteral("Impossible d'enregistrer les jetons de la télécommande dans %1 : %2")
                                .arg(path, file.errorString());
}

}  // namespace kalivue
