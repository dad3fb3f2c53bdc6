// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFixtures.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "EventLoop.h"

namespace kalivue::testing {
namespace {

// Appends the low 16 bits, low byte first, as WAV fields need: 0x1234 becomes 34 12. Higher bits
// are dropped.
void Put16(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// MIDI chunk lengths are stored high byte first, unlike the WAV fields, so Put32 cannot serve
// here.
void Put32Big(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// MIDI variable-length number: seven bits a byte, most significant group first, the high bit set
// on each byte but the last. It is built from the end, so 500 gives 0x74, then 0x83 in front of
// it: 83 74. Zero still gives one byte.
void PutVarLen(std::string& out, std::uint32_t value) {
  std::string bytes(1, static_cast<char>(value & 0x7F));
  while ((value >>= 7) != 0) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  out += bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

// The id must hold at least four characters. The length counts the body only, not the eight bytes
// of id and length.
std::string Chunk(const char* id, const std::string& body) {
  std::string out(id, 4);
  Put32Big(out, static_cast<std::uint32_t>(body.size()));
  return out + body;
}

}  // namespace

void WriteWav(const std::string& path, int rate, double seconds, const std::function<double(double)>& sample) {
  const auto frames = static_cast<std::uint32_t>(seconds * rate);
  std::string data;
  for (std::uint32_t i = 0; i < frames; ++i) {
    // Clamping first keeps the scaled value within -32767 to 32767, so the 16-bit cast cannot wrap
    // a loud sample round to the opposite sign.
    const double value = std::clamp(sample(static_cast<double>(i) / rate), -1.0, 1.0);
    Put16(data, static_cast<unsigned>(static_cast<std::int16_t>(std::lrint(value * 32767))) & 0xFFFF);
  }
  std::string out = "RIFF";
  // The RIFF size leaves out its own id and size field: 44 header bytes less 8 is 36, plus the
  // samples.
  Put32(out, static_cast<std::uint32_t>(36 + data.size()));
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, static_cast<std::uint32_t>(rate));
  Put32(out, static_cast<std::uint32_t>(rate * 2));
  Put16(out, 2);
  Put16(out, 16);
  out += "data";
  Put32(out, static_cast<std::uint32_t>(data.size()));
  WriteFile(path, out + data);
}

// Type 0 puts tempo and notes in one track; type 1 gives the tempo a track of its own. At 500
// ticks and 500000 us a beat, one tick lasts 1 ms, so millisecond times are written as ticks
// unchanged.
void WriteMidi(const std::string& path, int type, const std::vector<MidiNote>& notes, int lengthMs) {
  // Events as (time, bytes), sorted by time; note offs before note ons.
  std::vector<std::pair<int, std::string>> events;
  for (const MidiNote& note : notes) {
    events.push_back({note.startMs, std::string{'\x90', static_cast<char>(note.key), '\x64'}});
    events.push_back({note.endMs, std::string{'\x80', static_cast<char>(note.key), '\x40'}});
  }
  // When a key is struck again at the very moment it ends, the old note's off must come first, or
  // it would silence the new note.
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
    return a.first < b.first || (a.first == b.first && a.second[0] == '\x80' && b.second[0] != '\x80');
  });
  const std::string tempo = {'\x00', '\xFF', '\x51', '\x03', '\x07', '\xA1', '\x20'};  // 500000 us a beat
  std::string notesTrack;
  if (type == 0) notesTrack = tempo;
  notesTrack += std::string{'\x00', '\xC0', '\x00'};  // piano
  int now = 0;
  for (const auto& [time, bytes] : events) {
    // Each event stores the time since the one before. The sort keeps this difference from going
    // negative, which would turn into a huge unsigned delay.
    PutVarLen(notesTrack, static_cast<std::uint32_t>(time - now));
    notesTrack += bytes;
    now = time;
  }
  // The end-of-track event is delayed so that the track lasts lengthMs; if the last note event is
  // later than that, it follows at once.
  PutVarLen(notesTrack, static_cast<std::uint32_t>(std::max(0, lengthMs - now)));
  notesTrack += std::string{'\xFF', '\x2F', '\x00'};

  std::string header;
  const int tracks = type == 0 ? 1 : 2;
  for (int value : {type, tracks, 500}) {
    header.push_back(static_cast<char>((value >> 8) & 0xFF));
    header.push_back(static_cast<char>(value & 0xFF));
  }
  std::string out = Chunk("MThd", header);
  if (type == 1) out += Chunk("MTrk", tempo + std::string{'\x00', '\xFF', '\x2F', '\x00'});
  out += Chunk("MTrk", notesTrack);
  WriteFile(path, out);
}

// True only for a normal exit with status 0; a command killed by a signal counts as failed.
bool Run(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Uses the file size alone, so it can be polled while the capture grows. A file that does not
// exist yet counts as 0 frames, and a partly written last frame is left out.
std::int64_t DiskCapture::FramesWritten() const {
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0) return 0;
  return info.st_size / (2 * channels_);
}

void DiskCapture::Load() {
  std::ifstream file(path_, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t frameBytes = 2 * static_cast<std::size_t>(channels_);
  mono_.assign(bytes.size() / frameBytes, 0.0);
  for (std::size_t frame = 0; frame < mono_.size(); ++frame) {
    double sum = 0;
    for (int channel = 0; channel < channels_; ++channel) {
      const std::size_t at = frame * frameBytes + 2 * static_cast<std::size_t>(channel);
      // The bytes go through unsigned char because a negative char would set all the upper bits in
      // the OR. Bytes 00 C0 give 0xC000, or -16384, which becomes -0.5.
      const auto value = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                                   (static_cast<unsigned char>(bytes[at + 1]) << 8));
      sum += value / 32768.0;
    }
    mono_[frame] = sum / channels_;
  }
}

// A negative begin moves to 0 before the end is worked out, so the count then runs from 0. An
// empty range gives 0.
double DiskCapture::Rms(std::int64_t begin, std::int64_t count) const {
  begin = std::clamp<std::int64_t>(begin, 0, Frames());
  const std::int64_t end = std::clamp<std::int64_t>(begin + count, 0, Frames());
  if (end <= begin) return 0;
  double sum = 0;
  for (std::int64_t i = begin; i < end; ++i)
    sum += mono_[static_cast<std::size_t>(i)] * mono_[static_cast<std::size_t>(i)];
  return std::sqrt(sum / static_cast<double>(end - begin));
}

// A tone changes sign twice a cycle: 880 crossings in one second make 440 Hz. Zero samples count
// as positive.
double DiskCapture::Frequency(std::int64_t begin, std::int64_t count) const {
  begin = std::clamp<std::int64_t>(begin, 0, Frames());
  const std::int64_t end = std::clamp<std::int64_t>(begin + count, 0, Frames());
  int crossings = 0;
  for (std::int64_t i = begin + 1; i < end; ++i) {
    if ((mono_[static_cast<std::size_t>(i - 1)] < 0) != (mono_[static_cast<std::size_t>(i)] < 0)) ++crossings;
  }
  return end > begin ? crossings / 2.0 * rate_ / static_cast<double>(end - begin) : 0;
}

std::vector<bool> DiskCapture::LoudWindows(double threshold) const {
  std::vector<bool> loud;
  for (std::int64_t at = 0; at + WindowFrames() <= Frames(); at += WindowFrames()) {
    loud.push_back(Rms(at, WindowFrames()) > threshold);
  }
  return loud;
}

// An onset is a loud window after at least quietWindows quiet ones. The count starts full, so
// sound in the first window is an onset too. With quietWindows 2, loud, quiet, loud, quiet, quiet,
// loud gives 0 and 5.
std::vector<int> Onsets(const std::vector<bool>& loud, int quietWindows) {
  std::vector<int> onsets;
  int quiet = quietWindows;
  for (int i = 0; i < static_cast<int>(loud.size()); ++i) {
    if (loud[static_cast<std::size_t>(i)]) {
      if (quiet >= quietWindows) onsets.push_back(i);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return onsets;
}

namespace {

// Well beyond any wait here; only a broken player or driver waits this long.
constexpr auto kSoundTimeout = std::chrono::seconds(20);

// Whether `seconds` more of sound than now have been written.
std::function<bool()> Heard(const DiskCapture& capture, double seconds) {
  // The goal is fixed at the call, but the capture is held by reference and must outlive the
  // returned check.
  const std::int64_t until = capture.FramesWritten() + capture.FramesFor(seconds);
  return [&capture, until] { return capture.FramesWritten() >= until; };
}

}  // namespace

bool RunEventsWhileHearing(const DiskCapture& capture, double seconds) {
  return test::PumpUntil(Heard(capture, seconds), kSoundTimeout);
}

// Blocks the calling thread between checks, so its event loop does not run meanwhile, unlike in
// RunEventsWhileHearing. Returns false once the timeout has passed.
bool WaitWhileHearing(const DiskCapture& capture, double seconds) {
  const auto heard = Heard(capture, seconds);
  const auto deadline = std::chrono::steady_clock::now() + kSoundTimeout;
  while (!heard()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace kalivue::testing
