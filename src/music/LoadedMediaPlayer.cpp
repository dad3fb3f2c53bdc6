// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/LoadedMediaPlayer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace kalivue {
namespace {

// No engine: a track that exists opens, and plays as silence.
class SilentPlayer final : public MediaPlayer {
 public:
  void SetFileName(const std::string& name) override { fileName_ = name; }
  const std::string& FileName() const override { return fileName_; }
  void Open() override {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName_, error)) throw MediaError("Couldn't open '" + fileName_ + "'");
    open_ = true;
  }
  bool IsOpen() const override { return open_; }
  void Play() override { Check(); }
  void Pause() override { Check(); }
  void Stop() override { Check(); }
  void Rewind() override { Check(); }

 private:
  void Check() const {
    if (!open_) throw NoTrackOpenError();
  }
  std::string fileName_;
  bool open_ = false;
};

// Where the module is, relative to the program's own real location (the
// kernel resolves /proc/self/exe through every link): where an installation
// puts it, else beside the program, as in a build tree.
std::string SdlPlayerModulePath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path folder = program.parent_path();
  for (const std::filesystem::path& candidate :
       {folder / KALIVUE_MODULE_DIR / "libkalivue_sdl_player.so", folder / "libkalivue_sdl_player.so"}) {
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
  }
  return {};
}

}  // namespace

LoadedMediaPlayer::LoadedMediaPlayer(Factory make) : make_(std::move(make)) {}

LoadedMediaPlayer::~LoadedMediaPlayer() = default;

std::unique_ptr<MediaPlayer> LoadedMediaPlayer::LoadSdlPlayer() {
  // Only from beside the program, never from a path the environment or the
  // working folder could choose.
  const std::string path = SdlPlayerModulePath();
  void* module = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  using Make = MediaPlayer* (*)();
  auto make = module ? reinterpret_cast<Make>(::dlsym(module, "KalivueMakeSdlPlayer")) : nullptr;
  if (make == nullptr) {
    const char* why = ::dlerror();
    std::fprintf(stderr, "Kalivue : musique sans son (%s)\n", why ? why : "module introuvable");
    return std::make_unique<SilentPlayer>();
  }
  // The module stays loaded: its audio thread lives as long as the program.
  return std::unique_ptr<MediaPlayer>(make());
}

MediaPlayer& LoadedMediaPlayer::Engine() {
  if (!engine_) {
    engine_ = make_();
    engine_->OnNotify = [this] {
      if (OnNotify) OnNotify();
    };
  }
  return *engine_;
}

MediaPlayer& LoadedMediaPlayer::Opened() {
  if (!engine_) throw NoTrackOpenError();
  return *engine_;
}

void LoadedMediaPlayer::Open() {
  MediaPlayer& engine = Engine();
  engine.SetFileName(fileName_);
  engine.Open();
}

}  // namespace kalivue
