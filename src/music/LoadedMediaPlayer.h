// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "music/MediaPlayer.h"

namespace kalivue {

// The player the show uses: its engine (SDL2_mixer, and the sound libraries
// it brings, some twenty of them) is loaded only when a track is opened, from
// the module installed beside the program, so that a folder without music
// starts without them. Without the module, or when it cannot be loaded, the
// track opens silently.
class LoadedMediaPlayer final : public MediaPlayer {
 public:
  using Factory = std::function<std::unique_ptr<MediaPlayer>()>;
  // `make` gives the engine; by default it is loaded from the module.
  explicit LoadedMediaPlayer(Factory make = LoadSdlPlayer);
  ~LoadedMediaPlayer() override;

  void SetFileName(const std::string& name) override { fileName_ = name; }
  const std::string& FileName() const override { return fileName_; }
  void Open() override;
  bool IsOpen() const override { return engine_ && engine_->IsOpen(); }
  void Play() override { Opened().Play(); }
  void Pause() override { Opened().Pause(); }
  void Stop() override { Opened().Stop(); }
  void Rewind() override { Opened().Rewind(); }

  // The SDL2_mixer player from libkalivue_sdl_player.so in the program's own
  // folder; a silent one when it cannot be loaded.
  static std::unique_ptr<MediaPlayer> LoadSdlPlayer();

 private:
  MediaPlayer& Engine();
  // The engine once a track has been opened with it; no track otherwise.
  MediaPlayer& Opened();

  Factory make_;
  std::unique_ptr<MediaPlayer> engine_;
  std::string fileName_;
};

}  // namespace kalivue
