// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/MprisAdapter.h"

#include <unistd.h>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "pictures/ClipFormat.h"

namespace kalivue {
namespace {

// Exports the show on the session bus through two adaptors, one for each MPRIS interface, which
// hold no state of their own. Calls from the bus go through them to the functions in
// MprisCommands; property reads go to the adapter, which works out status and metadata from its
// fields. The other way, the Set methods store what the show tells them and, when the visible
// value changes, send PropertiesChanged through Changed. Everything sent depends on registered_,
// set only once both the object and a service name are in place.
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.kalivue");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A command left empty is skipped, since calling an empty std::function throws.
void Call(const std::function<void()>& command) {
  if (command) command();
}

// org.mpris.MediaPlayer2: who we are; Quit ends the show.
class MprisRoot final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

 public:
  // The adapter is the QObject parent and so deletes the adaptor: adapter_ needs no ownership and
  // stays valid while bus calls can arrive.
  explicit MprisRoot(MprisAdapter* adapter) : QDBusAbstractAdaptor(adapter), adapter_(adapter) {}
  bool CanQuit() const { return true; }
  bool CanRaise() const { return false; }
  bool HasTrackList() const { return false; }
  QString Identity() const { return QStringLiteral("Kalivue"); }
  QString DesktopEntry() const { return QStringLiteral("org.kalivue.Kalivue"); }
  QStringList SupportedUriSchemes() const { return {}; }
  QStringList SupportedMimeTypes() const { return {}; }

 public slots:
  void Raise() {}
  void Quit() { Call(adapter_->Commands().quit); }

 private:
  MprisAdapter* adapter_;
};

// org.mpris.MediaPlayer2.Player: the show's steps and pause; no seeking,
// no rate, no volume (the music has its own menu entry).
class MprisPlayer final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(double Rate READ Rate)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(double Volume READ Volume)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(double MinimumRate READ Rate)
  Q_PROPERTY(double MaximumRate READ Rate)
  Q_PROPERTY(bool CanGoNext READ Yes)
  Q_PROPERTY(bool CanGoPrevious READ Yes)
  Q_PROPERTY(bool CanPlay READ Yes)
  Q_PROPERTY(bool CanPause READ Yes)
  Q_PROPERTY(bool CanSeek READ No)
  Q_PROPERTY(bool CanControl READ Yes)

 public:
  explicit MprisPlayer(MprisAdapter* adapter) : QDBusAbstractAdaptor(adapter), adapter_(adapter) {}
  QString PlaybackStatus() const { return adapter_->PlaybackStatus(); }
  QVariantMap Metadata() const { return adapter_->Metadata(); }
  double Rate() const { return 1.0; }
  double Volume() const { return 1.0; }
  // Stays at 0, in keeping with CanSeek being false and the seeking slots below doing nothing.
  qlonglong Position() const { return 0; }
  bool Yes() const { return true; }
  bool No() const { return false; }

 public slots:
  void Next() { Call(adapter_->Commands().next); }
  void Previous() { Call(adapter_->Commands().previous); }
  void PlayPause() { Call(adapter_->Commands().playPause); }
  void Play() { Call(adapter_->Commands().play); }
  void Pause() { Call(adapter_->Commands().pause); }
  // The frame sleeps until it is woken or its schedule wakes it.
  void Stop() { Call(adapter_->Commands().stop); }
  // Present so that a remote's call finds its method and gets a normal reply, though nothing
  // moves.
  void Seek(qlonglong) {}
  void SetPosition(const QDBusObjectPath&, qlonglong) {}
  void OpenUri(const QString&) {}

 signals:
  void Seeked(qlonglong position);

 private:
  MprisAdapter* adapter_;
};

}  // namespace

MprisAdapter::MprisAdapter(MprisCommands commands, QObject* parent) : QObject(parent), commands_(std::move(commands)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // Not leaked: they are children of this object, which is also how ExportAdaptors finds them.
  new MprisRoot(this);
  new MprisPlayer(this);
  // The object goes up before the name, so a remote that sees the name appear can already read its
  // properties.
  if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) return;
  // A second show at the same time takes the name of its instance, as the
  // MPRIS naming allows.
  service_ = kServiceName;
  // With the plain name taken, process 4321 asks for org.mpris.MediaPlayer2.kalivue.instance4321.
  // If that fails too, the object is withdrawn and the adapter stays silent.
  if (!bus.registerService(service_)) {
    service_ = kServiceName + QStringLiteral(".instance") + QString::number(::getpid());
    if (!bus.registerService(service_)) {
      bus.unregisterObject(kObjectPath);
      return;
    }
  }
  registered_ = true;
}

// registered_ means that both the name and the object are held, so there is nothing to undo
// without it.
MprisAdapter::~MprisAdapter() {
  if (!registered_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterService(service_);
  bus.unregisterObject(kObjectPath);
}

void MprisAdapter::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  // While stopped, the status reads Stopped either way, so there is nothing to announce. paused_
  // is still kept, and SetStopped(false) then announces Paused or Playing as it stands.
  if (!stopped_) Changed(QStringLiteral("PlaybackStatus"), PlaybackStatus());
}

void MprisAdapter::SetPicture(const std::string& path) {
  if (path == picture_) return;
  picture_ = path;
  // Counts changes, not distinct files: showing A, B, then A again gives tracks 1, 2 and 3, so a
  // remote sees a new track each time. It must go up before Metadata is built, which puts the
  // number in the track id.
  ++pictureCount_;
  Changed(QStringLiteral("Metadata"), Metadata());
}

void MprisAdapter::SetStopped(bool stopped) {
  if (stopped == stopped_) return;
  stopped_ = stopped;
  Changed(QStringLiteral("PlaybackStatus"), PlaybackStatus());
}

QString MprisAdapter::PlaybackStatus() const {
  if (stopped_) return QStringLiteral("Stopped");
  return paused_ ? QStringLiteral("Paused") : QStringLiteral("Playing");
}

QVariantMap MprisAdapter::Metadata() const {
  // The track id is sent even with no picture; this path is the one MPRIS reserves for no track.
  if (picture_.empty()) {
    return {{QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
  }
  // The path is held as raw file system bytes: decodeName makes it text, then the URL is
  // percent-encoded, so "a b.jpg" ends in a%20b.jpg while the title keeps the space.
  const QString file = QFile::decodeName(picture_.c_str());
  const QString url = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
  QVariantMap metadata{
      {QStringLiteral("mpris:trackid"),
       QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/kalivue/Picture/%1").arg(pictureCount_)))},
      {QStringLiteral("xesam:url"), url},
      {QStringLiteral("xesam:title"), QFileInfo(file).fileName()},
  };
  // A clip is shown as a picture is, but is no picture for a remote to draw.
  if (!IsClipPath(picture_)) metadata.insert(QStringLiteral("mpris:artUrl"), url);
  return metadata;
}

// QtDBus doesn't send PropertiesChanged for an adaptor's properties, so the signal is built by
// hand. It names the Player interface, so only that interface's properties may be passed here.
void MprisAdapter::Changed(const QString& property, const QVariant& value) {
  if (!registered_) return;
  QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  // The last argument lists properties changed without their value; it is empty because the new
  // value is sent along.
  signal << kPlayerInterface << QVariantMap{{property, value}} << QStringList();
  QDBusConnection::sessionBus().send(signal);
}

}  // namespace kalivue

#include "MprisAdapter.moc"
