// SPDX-License-Identifier: GPL-3.0-or-later
// Usage: bench_music [seconds]   (SDL_AUDIODRIVER picks the output; "dummy"
// keeps real-time pacing without a sound card)
//
// 1. CPU used by the process while a MIDI track (and then a WAV track) plays
//    and the UI thread idles, over `seconds` (default 10).
// 2. The pace of SDL's mixer while the UI thread and one worker thread spin
//    for 1 s: the largest gap between two mixed buffers, against the length
//    of one buffer. A gap above two buffers would be heard as an underrun.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include <SDL_mixer.h>

#include "AudioFixtures.h"
#include "music/SdlMediaPlayer.h"

namespace {

using Clock = std::chrono::steady_clock;
using kalivue::testing::MidiNote;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Four-note chords every quarter second: a busy piece for the synthesizer.
std::vector<MidiNote> Chords(int lengthMs) {
  std::vector<MidiNote> notes;
  const int roots[] = {48, 53, 55, 50};
  for (int at = 0, step = 0; at + 250 <= lengthMs; at += 250, ++step) {
    const int root = roots[(step / 4) % 4];
    for (int offset : {0, 12, 16, 19}) notes.push_back({root + offset, at, at + 240});
  }
  return notes;
}

double PlayFor(const std::string& file, double seconds) {
  kalivue::SdlMediaPlayer player;
  player.SetFileName(file);
  player.Open();
  player.Play();
  const double cpuBefore = CpuSeconds();
  const auto start = Clock::now();
  while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double cpu = CpuSeconds() - cpuBefore;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const char* driver = SDL_GetCurrentAudioDriver();
  std::printf("  audio driver: %s\n", driver != nullptr ? driver : "none");
  return 100.0 * cpu / wall;
}

std::mutex stampsMutex;
std::vector<Clock::time_point> stamps;

void StampMix(void*, Uint8*, int) {
  std::lock_guard lock(stampsMutex);
  stamps.push_back(Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const auto folder = std::filesystem::temp_directory_path() / "kalivue-bench-music";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  const int lengthMs = static_cast<int>(seconds * 1000) + 2000;
  kalivue::testing::WriteMidi("chords.mid", 0, Chords(lengthMs), lengthMs);
  kalivue::testing::WriteWav("tone.wav", 44100, seconds + 2,
                             [](double t) { return 0.3 * std::sin(2 * 3.14159265 * 440 * t); });

  std::printf("MIDI playing, UI idle, %.0f s:\n", seconds);
  std::printf("  CPU: %.1f%% of one core\n", PlayFor("chords.mid", seconds));
  std::printf("WAV playing, UI idle, %.0f s:\n", seconds);
  std::printf("  CPU: %.1f%% of one core\n", PlayFor("tone.wav", seconds));

  {
    kalivue::SdlMediaPlayer player;
    player.SetFileName("chords.mid");
    player.Open();
    player.Play();
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Mix_SetPostMix(StampMix, nullptr);
    std::atomic<bool> stop{false};
    std::thread worker([&stop] {
      volatile unsigned long spin = 0;
      while (!stop.load()) spin = spin + 1;
    });
    const auto start = Clock::now();
    volatile unsigned long spin = 0;
    while (Clock::now() - start < std::chrono::seconds(1)) spin = spin + 1;
    stop.store(true);
    worker.join();
    Mix_SetPostMix(nullptr, nullptr);
    std::lock_guard lock(stampsMutex);
    double worst = 0;
    for (std::size_t i = 1; i < stamps.size(); ++i) {
      worst = std::max(worst, std::chrono::duration<double, std::milli>(stamps[i] - stamps[i - 1]).count());
    }
    const double buffer = 1000.0 * 2048 / rate;
    std::printf("MIDI playing, UI thread and one worker spinning 1 s:\n");
    std::printf("  %zu buffers mixed, largest gap %.1f ms (one buffer %.1f ms): %s\n", stamps.size(), worst, buffer,
                worst < 2 * buffer ? "no underrun" : "UNDERRUN");
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  return 0;
}
