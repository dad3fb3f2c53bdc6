// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteControl.h"

#include <cstdio>
#include <utility>

#include <QBuffer>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QThreadPool>

#include "base/ShowOptions.h"
#include "page/Caption.h"
#include "pictures/MeasurePicture.h"
#include "remote/HttpServer.h"

namespace kalivue {
namespace {

// Sharp on a phone's screen at its pixel ratio, and a few tens of kilobytes.
constexpr int kThumbnailSide = 720;
constexpr int kThumbnailQuality = 80;

std::string ThumbnailOf(const QImage& image) {
  if (image.isNull()) return {};
  const QImage small = image.width() > kThumbnailSide || image.height() > kThumbnailSide
                           ? image.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                           : image;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  small.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", kThumbnailQuality);
  return bytes.toStdString();
}

std::string DateOf(const std::string& path, std::optional<DateTaken> taken) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  // Its own folder: the date alone, without the folder's name.
  return CaptionText(taken ? *taken : MeasurePicture(path).taken, path, folder, QLocale());
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return QFile::decodeName(slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1).toStdString();
}

// The names a page reached on this machine may carry in its Host header.
std::vector<std::string> OwnHosts(const std::string& listening) {
  std::vector<std::string> hosts = {"localhost"};
  if (!listening.empty()) hosts.push_back(listening);
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    QHostAddress plain = address;
    plain.setScopeId({});
    hosts.push_back(plain.toString().toStdString());
  }
  const QString name = QSysInfo::machineHostName();
  if (!name.isEmpty()) {
    hosts.push_back(name.toStdString());
    hosts.push_back(name.toStdString() + ".local");
  }
  return hosts;
}

// The address a phone on the home network reaches: the one listened on,
// else the machine's first that is neither loopback nor link-local.
std::string PageHost(const std::string& listening) {
  if (!listening.empty() && listening != "0.0.0.0" && listening != "::")
    return listening.find(':') == std::string::npos ? listening : "[" + listening + "]";
  for (const QHostAddress& address : QNetworkInterface::allAddresses())
    if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() && !address.isLinkLocal())
      return address.toString().toStdString();
  return "127.0.0.1";
}

}  // namespace

RemoteControl::RemoteControl(std::string root, std::string tokensFile, RemoteShow show)
    : snapshot_(std::make_shared<RemoteSnapshot>()),
      tokens_(std::move(tokensFile)),
      folders_(std::move(root)),
      back_([this](std::function<void()> work) {
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
      }) {
  // What the page asks is done on the UI thread, later: the server never
  // waits for the show.
  send_ = back_.Sender();
  const Handoff::Send send = send_;
  show_.command = [send, command = std::move(show.command)](std::string_view name) {
    send([command, name = std::string(name)] { command(name); });
  };
  show_.choose = [send, choose = std::move(show.choose)](ChoiceKey key, std::string value) {
    send([choose, key, value = std::move(value)] { choose(key, value); });
  };
  show_.openFolder = [send, open = std::move(show.openFolder)](std::string path) {
    send([open, path = std::move(path)] { open(path); });
  };
  pairing_.OnNewCode([this](const std::string& code) { NewCode(code); });
  snapshot_->OnChange([this] {
    if (server_) server_->EventsChanged();
  });
}

RemoteControl::~RemoteControl() = default;

bool RemoteControl::Listen(const std::string& where, QString& problem) {
  server_.reset();
  api_.reset();
  port_ = 0;
  if (where.empty()) return true;
  const std::optional<RemoteAddress> address = ParseRemote(where);
  if (!address) {
    problem = QStringLiteral("Adresse de télécommande illisible : %1").arg(QString::fromStdString(where));
    return false;
  }
  host_ = PageHost(address->address);
  api_ = std::make_unique<RemoteApi>(*snapshot_, pairing_, tokens_, folders_, OwnHosts(address->address), show_);
  HttpServerSetup setup;
  setup.address = address->address;
  setup.port = address->port;
  setup.handle = [this](const HttpRequest& request) {
    HttpResponse response = api_->Handle(request);
    // A code serves one phone: the next is shown and written out at once;
    // and whoever tried one that has expired finds a fresh one in the
    // journal.
    if (request.path == "/api/pair") pairing_.CurrentCode();
    return response;
  };
  setup.latestEvent = [snapshot = snapshot_] { return snapshot->LatestEvent(); };
  // A code for the first phone, written out once the port is known.
  const std::string code = pairing_.CurrentCode();
  std::string error;
  server_ = HttpServer::Start(std::move(setup), error);
  if (!server_) {
    api_.reset();
    problem = QString::fromStdString(error);
    std::fprintf(stderr, "kalivue: the remote cannot listen on %s: %s\n", where.c_str(), error.c_str());
    return false;
  }
  port_ = server_->Port();
  NewCode(code);
  return true;
}

std::uint16_t RemoteControl::Port() const { return port_; }

QString RemoteControl::AddressFor(const std::string& code) const {
  return QStringLiteral("http://%1:%2/?pair=%3")
      .arg(QString::fromStdString(host_))
      .arg(port_.load())
      .arg(QString::fromStdString(code));
}

QString RemoteControl::PairingAddress() { return AddressFor(pairing_.CurrentCode()); }

void RemoteControl::NewCode(const std::string& code) {
  // A frame without keyboard shows its code in the journal.
  if (port_ == 0) return;
  const QString address = AddressFor(code);
  std::fprintf(stderr, "kalivue: remote page: %s\n", address.toUtf8().constData());
  send_([this, address, code = QString::fromStdString(code)] { emit PairingChanged(address, code); });
}

void RemoteControl::Publish(RemoteState state) {
  state_ = std::move(state);
  PublishWhole();
}

void RemoteControl::PublishWhole() {
  RemoteState whole = state_;
  whole.picture = picture_;
  whole.date = date_;
  snapshot_->Publish(std::move(whole));
}

void RemoteControl::ShowPicture(const QImage& image, const std::string& path, std::optional<DateTaken> taken) {
  if (!server_) return;
  const std::uint64_t count = ++pictureCount_;
  QThreadPool::globalInstance()->start([send = back_.Sender(), snapshot = snapshot_, image, path, taken, count, this] {
    std::string thumbnail = ThumbnailOf(image);
    std::string date = path.empty() ? std::string() : DateOf(path, taken);
    send([=, this, thumbnail = std::move(thumbnail), date = std::move(date)]() mutable {
      if (count != pictureCount_) return;
      snapshot->PublishThumbnail(std::move(thumbnail));
      picture_ = NameOf(path);
      date_ = std::move(date);
      PublishWhole();
    });
  });
}

}  // namespace kalivue
