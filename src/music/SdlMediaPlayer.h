// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "music/MediaPlayer.h"

struct _Mix_Music;

namespace kalivue {

// The media player over SDL2_mixer: WAV (PCM, float, ADPCM) and MIDI through
// FluidSynth with an installed General MIDI SoundFont.
//
// Threads:
// - The UI thread constructs the player, calls every MediaPlayer member and
//   destroys it; OnNotify runs there.
// - SDL_mixer calls its music-finished hook on SDL's audio thread at a
//   natural end, and on the UI thread inside Mix_HaltMusic. The hook only
//   reads `armed_` (atomic) and posts the end to `receiver_`, a QObject of
//   the UI thread, with a queued call. Everything else is UI-thread only.
// SDL_mixer has a single music stream, so one player exists at a time.
//
// The audio device opens at the first Open (nothing is opened for a folder
// without sound). Without a usable device the player falls back to SDL's
// "dummy" driver, then to playing nothing at all; either way it keeps its
// state and the program goes on.
class SdlMediaPlayer final : public MediaPlayer {
 public:
  enum class Output { NotOpened, Device, Dummy, None };
  enum class State { Closed, Stopped, Playing, Paused, Ended };

  SdlMediaPlayer();
  ~SdlMediaPlayer() override;
  SdlMediaPlayer(const SdlMediaPlayer&) = delete;
  SdlMediaPlayer& operator=(const SdlMediaPlayer&) = delete;

  void SetFileName(const std::string& name) override { fileName_ = name; }
  const std::string& FileName() const override { return fileName_; }
  void Open() override;
  bool IsOpen() const override { return state_ != State::Closed; }
  void Play() override;
  void Pause() override;
  void Stop() override;
  void Rewind() override;

  State CurrentState() const { return state_; }
  Output AudioOutput() const { return output_; }

 private:
  static void MusicFinished();  // SDL_mixer's hook: audio thread or UI thread
  void OpenAudio();
  void Close();
  _Mix_Music* LoadDecodedWav(const std::string& path);
  _Mix_Music* LoadHeldTrack(const std::string& path);
  void ForgetHeldTrack();
  void StartFromBeginning();
  void Resume();
  void HaltOnPurpose();
  void NaturalEnd(std::uint64_t token);

  std::string fileName_;
  Output output_ = Output::NotOpened;
  State state_ = State::Closed;
  _Mix_Music* music_ = nullptr;
  std::vector<unsigned char> heldTrack_;  // the bytes behind music_, when it plays from memory
  bool inMixer_ = false;                  // our music sits in SDL_mixer's stream (playing or paused)

  // The play that may notify: `current_` on the UI thread, `armed_` for the
  // hook, which takes it so that a play notifies at most once.
  std::uint64_t lastToken_ = 0;
  std::uint64_t current_ = 0;
  std::atomic<std::uint64_t> armed_{0};
  std::unique_ptr<QObject> receiver_;
};

}  // namespace kalivue
