// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace kalivue {

// What a remote (a phone, a media key, a desktop widget) asks of the show.
struct MprisCommands {
  std::function<void()> next;
  std::function<void()> previous;
  std::function<void()> playPause;
  std::function<void()> play;
  std::function<void()> pause;
  std::function<void()> stop;
  std::function<void()> quit;
};

// The show as an MPRIS 2 media player on the session bus
// (org.mpris.MediaPlayer2.kalivue at /org/mpris/MediaPlayer2): the remote's
// commands call `commands`, and the show tells it whether it is paused and
// which picture it shows, which it passes on with PropertiesChanged. Without
// a session bus it does nothing and says nothing. UI thread only.
class MprisAdapter final : public QObject {
  Q_OBJECT

 public:
  explicit MprisAdapter(MprisCommands commands, QObject* parent = nullptr);
  ~MprisAdapter() override;

  bool Registered() const { return registered_; }
  void SetPaused(bool paused);
  // The frame asleep: Stopped, whether paused or not.
  void SetStopped(bool stopped);
  // The picture on screen, its path as the file system has it; empty for none.
  void SetPicture(const std::string& path);

  // For the bus interfaces.
  const MprisCommands& Commands() const { return commands_; }
  QString PlaybackStatus() const;
  QVariantMap Metadata() const;

 private:
  void Changed(const QString& property, const QVariant& value);

  MprisCommands commands_;
  bool registered_ = false;
  QString service_;
  bool paused_ = false;
  bool stopped_ = false;
  std::string picture_;
  int pictureCount_ = 0;  // numbers the track ids, one per picture shown
};

}  // namespace kalivue
