// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kalivue::testing {

// Writes a mono 16-bit PCM WAV of `seconds`; `sample(t)` gives the value in
// [-1, 1] at time t.
void WriteWav(const std::string& path, int rate, double seconds, const std::function<double(double t)>& sample);

// A note of a MIDI file: key, start and end in milliseconds.
struct MidiNote {
  int key;
  int startMs;
  int endMs;
};

// Writes a MIDI file of type 0 (one track) or type 1 (a tempo track and a
// note track) at 120 beats a minute, 500 ticks a beat (1 tick = 1 ms), whose
// end of track comes at `lengthMs`.
void WriteMidi(const std::string& path, int type, const std::vector<MidiNote>& notes, int lengthMs);

// Runs a command line; true when it exits with 0.
bool Run(const std::string& command);

// What SDL's disk driver has written so far: signed 16-bit interleaved
// frames of `channels` at `rate`.
class DiskCapture {
 public:
  DiskCapture(std::string path, int rate, int channels) : path_(std::move(path)), rate_(rate), channels_(channels) {}

  const std::string& Path() const { return path_; }
  int Rate() const { return rate_; }
  // Frames written up to now.
  std::int64_t FramesWritten() const;
  // Reads the whole file, mixed down to mono.
  void Load();
  std::int64_t Frames() const { return static_cast<std::int64_t>(mono_.size()); }
  std::int64_t FramesFor(double seconds) const { return static_cast<std::int64_t>(seconds * rate_); }

  // Root mean square over [begin, begin + count), in full scale units.
  double Rms(std::int64_t begin, std::int64_t count) const;
  // Frequency estimate over [begin, begin + count) by zero crossings.
  double Frequency(std::int64_t begin, std::int64_t count) const;
  // Whether 10 ms windows are loud, from the start of the file.
  std::vector<bool> LoudWindows(double threshold) const;
  std::int64_t WindowFrames() const { return rate_ / 100; }

 private:
  std::string path_;
  int rate_;
  int channels_;
  std::vector<double> mono_;
};

// Onsets: indexes of loud windows that follow at least `quietWindows` quiet
// ones (the first loud window counts as an onset too).
std::vector<int> Onsets(const std::vector<bool>& loud, int quietWindows);

// Runs the Qt event loop of this thread until `seconds` more of sound have
// been written to `capture`; false if that never comes. The player keeps the
// sound's time, not the wall's: on a loaded machine its events and the
// capture come late alike.
bool RunEventsWhileHearing(const DiskCapture& capture, double seconds);
// The same while the UI thread is busy: no event runs meanwhile.
bool WaitWhileHearing(const DiskCapture& capture, double seconds);

}  // namespace kalivue::testing
