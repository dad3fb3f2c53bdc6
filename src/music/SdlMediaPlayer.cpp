// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/SdlMediaPlayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include <SDL.h>
#include <SDL_mixer.h>

#include "music/SoundFont.h"

namespace kalivue {
namespace {

// The player the hook reports to: set before the hook is installed, cleared
// after it is removed.
std::atomic<SdlMediaPlayer*> hookTarget{nullptr};

// 93 ms per buffer at 44.1 kHz: the device's thread wakes about ten times a
// second for background music, a pause still comes within a tenth of a
// second, and a busy machine does not starve the device.
constexpr int kFrequency = 44100;
constexpr int kBufferFrames = 4096;
// A track up to this size is read once and played from memory: the device's
// thread then never waits on its folder's file system (a share whose server
// went would hold the audio lock, and every pause and stop with it).
constexpr long kHeldTrackBytes = 32L << 20;

bool OpenDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2, kBufferFrames) == 0) return true;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

std::string AbsolutePath(const std::string& name) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(name, error);
  return error ? name : path.lexically_normal().string();
}

// The whole file when it is a regular file of at most kHeldTrackBytes.
std::optional<std::vector<unsigned char>> ReadSmallTrack(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<unsigned char> bytes(static_cast<size_t>(kHeldTrackBytes) + 1);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  const bool whole = std::ferror(file) == 0 && got < bytes.size();
  std::fclose(file);
  if (!whole || got == 0) return std::nullopt;
  bytes.resize(got);
  bytes.shrink_to_fit();
  return bytes;
}

// As SDL_mixer guesses from a file's name before looking inside.
Mix_MusicType TypeByExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return MUS_NONE;
  const char* extension = path.c_str() + dot + 1;
  if (SDL_strcasecmp(extension, "wav") == 0) return MUS_WAV;
  if (SDL_strcasecmp(extension, "mid") == 0 || SDL_strcasecmp(extension, "midi") == 0) return MUS_MID;
  return MUS_NONE;
}

// A standard MIDI file, bare or in a RIFF "RMID" wrapper.
bool LooksLikeMidi(const std::string& path) {
  unsigned char head[12] = {};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  if (got >= 4 && std::memcmp(head, "MThd", 4) == 0) return true;
  return got == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "RMID", 4) == 0;
}

}  // namespace

SdlMediaPlayer::SdlMediaPlayer() : receiver_(std::make_unique<QObject>()) {}

SdlMediaPlayer::~SdlMediaPlayer() {
  Close();
  if (output_ == Output::Device || output_ == Output::Dummy) {
    // Mix_HookMusicFinished takes the audio lock, under which the hook runs:
    // once it returns, no hook is running and none will start.
    Mix_HookMusicFinished(nullptr);
    hookTarget.store(nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // Ends still queued for this player die with their receiver.
  receiver_.reset();
}

void SdlMediaPlayer::OpenAudio() {
  if (output_ != Output::NotOpened) return;
  // A SoundFont chosen by the user's environment wins; otherwise name ours,
  // since the system's default link may point nowhere.
  if (std::getenv("SDL_SOUNDFONTS") == nullptr) {
    const std::string font = FindSoundFont();
    if (!font.empty()) Mix_SetSoundFonts(font.c_str());
  }
  Mix_Init(MIX_INIT_MID);
  if (OpenDevice()) {
    output_ = Output::Device;
  } else {
    // No sound card (a server, a CI machine) is not the track's fault.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    output_ = OpenDevice() ? Output::Dummy : Output::None;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  }
  if (output_ == Output::None) {
    Mix_Quit();
    return;
  }
  hookTarget.store(this);
  Mix_HookMusicFinished(&SdlMediaPlayer::MusicFinished);
}

void SdlMediaPlayer::Open() {
  Close();
  OpenAudio();
  const std::string path = AbsolutePath(fileName_);
  if (output_ == Output::None) {
    // Nothing can decode without a mixer; still refuse a file that is not there.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) throw MediaError("Couldn't open '" + fileName_ + "'");
    std::fclose(file);
  } else {
    SDL_ClearError();
    music_ = LoadHeldTrack(path);
    // Big, unreadable or refused from memory: as SDL_mixer takes it from the
    // file, with its own words for what is wrong.
    if (music_ == nullptr) music_ = Mix_LoadMUS(path.c_str());
    if (music_ == nullptr) {
      const char* text = Mix_GetError();
      const std::string error = text != nullptr && *text != '\0' ? text : "Code d'erreur inconnu";
      music_ = LoadDecodedWav(path);
      if (music_ == nullptr) throw MediaError(error);
    }
    // FluidSynth takes any file named .mid and fails only when it plays,
    // which would then fail again at every loop.
    if (Mix_GetMusicType(music_) == MUS_MID && !LooksLikeMidi(path)) {
      Mix_FreeMusic(music_);
      music_ = nullptr;
      throw MediaError("Not a MIDI file: '" + fileName_ + "'");
    }
  }
  state_ = State::Stopped;
}

_Mix_Music* SdlMediaPlayer::LoadHeldTrack(const std::string& path) {
  std::optional<std::vector<unsigned char>> bytes = ReadSmallTrack(path);
  if (!bytes) return nullptr;
  heldTrack_ = std::move(*bytes);
  _Mix_Music* music = Mix_LoadMUSType_RW(SDL_RWFromConstMem(heldTrack_.data(), static_cast<int>(heldTrack_.size())),
                                         TypeByExtension(path), 1);
  if (music == nullptr) ForgetHeldTrack();
  return music;
}

void SdlMediaPlayer::ForgetHeldTrack() {
  heldTrack_.clear();
  heldTrack_.shrink_to_fit();
}

// SDL_mixer's streaming WAV reader knows PCM and float only; SDL's own
// reader also decodes IMA and MS ADPCM, A-law and mu-law, into memory. The
// decoded samples are wrapped in a plain WAV so that they play through the
// same music stream, with the same pause and end handling.
_Mix_Music* SdlMediaPlayer::LoadDecodedWav(const std::string& path) {
  SDL_AudioSpec audio{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV(path.c_str(), &audio, &samples, &length) == nullptr) return nullptr;
  unsigned formatTag = 1;      // PCM
  if (length > 0x7FFF0000u) {  // beyond what a WAV header and SDL's memory reader can hold
    SDL_FreeWAV(samples);
    return nullptr;
  }
  if (audio.format == AUDIO_F32LSB) {
    formatTag = 3;  // IEEE float
  } else if (audio.format != AUDIO_U8 && audio.format != AUDIO_S16LSB && audio.format != AUDIO_S32LSB) {
    SDL_FreeWAV(samples);
    return nullptr;
  }
  const unsigned bits = SDL_AUDIO_BITSIZE(audio.format);
  const unsigned blockAlign = audio.channels * bits / 8;
  std::vector<unsigned char> wav;
  auto put = [&wav](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  auto tag = [&wav](const char* text) { wav.insert(wav.end(), text, text + 4); };
  tag("RIFF");
  put(36 + length, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(formatTag, 2);
  put(audio.channels, 2);
  put(static_cast<std::uint32_t>(audio.freq), 4);
  put(static_cast<std::uint32_t>(audio.freq) * blockAlign, 4);
  put(blockAlign, 2);
  put(bits, 2);
  tag("data");
  put(length, 4);
  wav.insert(wav.end(), samples, samples + length);
  SDL_FreeWAV(samples);

  heldTrack_ = std::move(wav);
  _Mix_Music* music =
      Mix_LoadMUSType_RW(SDL_RWFromConstMem(heldTrack_.data(), static_cast<int>(heldTrack_.size())), MUS_WAV, 1);
  if (music == nullptr) ForgetHeldTrack();
  return music;
}

void SdlMediaPlayer::Close() {
  if (state_ == State::Closed) return;
  HaltOnPurpose();
  if (music_ != nullptr) Mix_FreeMusic(music_);
  music_ = nullptr;
  ForgetHeldTrack();
  state_ = State::Closed;
}

void SdlMediaPlayer::Play() {
  if (!IsOpen()) throw NoTrackOpenError();
  switch (state_) {
    case State::Playing: return;  // already on its way to the end, which notifies
    case State::Paused:
    case State::Stopped:
      // A track that finished just as it was paused has left the mixer:
      // it stands at its end and starts again from the beginning.
      if (inMixer_ && Mix_PlayingMusic() != 0) {
        Resume();
        return;
      }
      StartFromBeginning();
      return;
    case State::Ended:
    case State::Closed: StartFromBeginning(); return;
  }
}

void SdlMediaPlayer::Pause() {
  if (!IsOpen()) throw NoTrackOpenError();
  if (state_ == State::Paused) {
    Play();
  } else if (state_ == State::Playing) {
    // Disarm first: an end racing with this pause must not notify.
    current_ = 0;
    armed_.store(0);
    if (inMixer_) Mix_PauseMusic();
    state_ = State::Paused;
  }
}

void SdlMediaPlayer::Stop() {
  if (!IsOpen()) throw NoTrackOpenError();
  if (state_ != State::Playing && state_ != State::Paused) return;
  // Pausing the stream keeps the position, as a stopped track does.
  current_ = 0;
  armed_.store(0);
  if (inMixer_) Mix_PauseMusic();
  state_ = State::Stopped;
}

void SdlMediaPlayer::Rewind() {
  if (!IsOpen()) throw NoTrackOpenError();
  HaltOnPurpose();
  state_ = State::Stopped;
}

void SdlMediaPlayer::StartFromBeginning() {
  HaltOnPurpose();
  state_ = State::Playing;
  if (music_ == nullptr) return;  // no mixer: silent, and no end will come
  current_ = ++lastToken_;
  armed_.store(current_);
  if (Mix_PlayMusic(music_, 1) == 0) {
    inMixer_ = true;
  } else {
    // A play that cannot start stays silent and never notifies.
    current_ = 0;
    armed_.store(0);
  }
}

void SdlMediaPlayer::Resume() {
  current_ = ++lastToken_;
  armed_.store(current_);
  Mix_ResumeMusic();
  state_ = State::Playing;
}

void SdlMediaPlayer::HaltOnPurpose() {
  current_ = 0;
  armed_.store(0);
  // Mix_HaltMusic runs the hook here, on this thread; disarmed, it is quiet.
  if (inMixer_) Mix_HaltMusic();
  inMixer_ = false;
}

void SdlMediaPlayer::MusicFinished() {
  SdlMediaPlayer* player = hookTarget.load();
  if (player == nullptr) return;
  const std::uint64_t token = player->armed_.exchange(0);
  if (token == 0) return;  // halted, paused or stopped on purpose
  QMetaObject::invokeMethod(
      player->receiver_.get(), [player, token] { player->NaturalEnd(token); }, Qt::QueuedConnection);
}

void SdlMediaPlayer::NaturalEnd(std::uint64_t token) {
  // A pause, stop, rewind or new play since then has made this end stale.
  if (token != current_ || state_ != State::Playing) return;
  current_ = 0;
  inMixer_ = false;
  state_ = State::Ended;
  // OnNotify reports its own failures (see MediaPlayer).
  if (OnNotify) OnNotify();
}

}  // namespace kalivue
