// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QObject>
#include <QString>

#include "base/Handoff.h"
#include "pictures/Picture.h"
#include "remote/RemoteApi.h"
#include "remote/RemoteFolders.h"
#include "remote/RemotePairing.h"
#include "remote/RemoteSnapshot.h"
#include "remote/RemoteTokens.h"

namespace kalivue {

class HttpServer;

// The port the menu's entry listens on when none was asked for.
inline constexpr const char* kRemotePort = "8642";

// The phones' remote, on the show's side: it listens where it is told,
// keeps what the page shows up to date, and hands what the page asks on to
// the show, on the UI thread, without ever waiting for the network. UI
// thread only.
class RemoteControl final : public QObject {
  Q_OBJECT

 public:
  // `root`: the folder the show was started on, below which the page may
  // move it. `tokensFile`: where the paired phones' tokens are kept, hashed
  // (empty: for this run only). `show`'s functions are called on the UI
  // thread.
  RemoteControl(std::string root, std::string tokensFile, RemoteShow show);
  ~RemoteControl() override;
  RemoteControl(const RemoteControl&) = delete;
  RemoteControl& operator=(const RemoteControl&) = delete;

  // Listens at `where` ("[ADDRESS:]PORT"), or nowhere when it is empty.
  // False, listening nowhere, with the reason in French, when it cannot.
  bool Listen(const std::string& where, QString& problem);
  bool Listening() const { return server_ != nullptr; }
  std::uint16_t Port() const;
  // The folder the show was started on.
  const std::string& Root() const { return folders_.Root(); }

  // The page's address with the pairing code of the moment (a new one when
  // the last was used or has expired), and that code.
  QString PairingAddress();
  QString PairingCode() { return QString::fromStdString(pairing_.CurrentCode()); }

  // What the show is doing and its choices, the picture's name aside.
  void Publish(RemoteState state);
  // The picture on screen as decoded, its file, and the day it was taken
  // where the caller knows it (else it is read from the file's header): its
  // thumbnail and its date are made on a worker thread, then published with
  // the rest.
  void ShowPicture(const QImage& image, const std::string& path, std::optional<DateTaken> taken);
  // Every paired phone must pair again.
  void ForgetPhones() { tokens_.ForgetAll(); }

 signals:
  // A new pairing code replaced the last: the address to open and the code.
  void PairingChanged(const QString& address, const QString& code);

 private:
  QString AddressFor(const std::string& code) const;
  void NewCode(const std::string& code);
  void PublishWhole();

  std::shared_ptr<RemoteSnapshot> snapshot_;
  RemotePairing pairing_;
  RemoteTokens tokens_;
  RemoteFolders folders_;
  RemoteShow show_;
  // Where it listens, as the page's address names it: set before the
  // server's thread starts, read there.
  std::string host_;
  std::atomic<std::uint16_t> port_ = 0;
  RemoteState state_;
  std::string picture_;
  std::string date_;
  std::uint64_t pictureCount_ = 0;  // drops the thumbnails of pictures shown since
  std::unique_ptr<RemoteApi> api_;
  // back_'s, taken once: the server's thread may still use it while the
  // control is on its way out, after back_ has gone.
  Handoff::Send send_;
  std::unique_ptr<HttpServer> server_;
  // Last: nothing from the server's thread or the workers reaches a control
  // on its way out.
  Handoff back_;
};

}  // namespace kalivue
