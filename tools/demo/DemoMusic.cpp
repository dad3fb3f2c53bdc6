// SPDX-License-Identifier: GPL-3.0-or-later
#include "DemoMusic.h"

#include "MidiWriter.h"
#include "Painting.h"

#include <array>

namespace kalivue::demo {

namespace {

constexpr uint32_t kQuarter = 480;
constexpr uint32_t kEighth = kQuarter / 2;
constexpr uint32_t kBar = 4 * kQuarter;
constexpr int kPiano = 0, kStrings = 1, kBass = 2;

// I - V - vi - IV in C major.
struct Chord {
  int bass;
  std::array<int, 8> arpeggio;  // one bar of eighths, from the bass upwards and back
  std::array<int, 3> strings;
};
const Chord kChords[4] = {
    {36, {48, 55, 60, 64, 67, 64, 60, 55}, {64, 67, 72}},  // C
    {43, {43, 50, 55, 59, 62, 59, 55, 50}, {62, 67, 71}},  // G
    {45, {45, 52, 57, 60, 64, 60, 57, 52}, {64, 69, 72}},  // Am
    {41, {41, 48, 53, 57, 60, 57, 53, 48}, {65, 69, 72}},  // F
};

struct Step {
  int key;  // 0 is a rest
  int eighths;
};

// Twelve bars of tune over three turns of the progression: a phrase, an
// answer that climbs higher, and the phrase again closing on the tonic.
const std::vector<std::vector<Step>> kTune = {
    {{76, 2}, {79, 2}, {84, 3}, {83, 1}},          {{83, 2}, {81, 1}, {79, 1}, {74, 4}},
    {{72, 2}, {76, 2}, {81, 3}, {79, 1}},          {{77, 2}, {76, 2}, {72, 4}},
    {{76, 2}, {79, 2}, {84, 2}, {86, 2}},          {{83, 3}, {81, 1}, {79, 4}},
    {{81, 2}, {84, 2}, {88, 2}, {86, 1}, {84, 1}}, {{81, 2}, {79, 1}, {77, 1}, {76, 2}, {74, 2}},
    {{76, 2}, {79, 2}, {84, 3}, {83, 1}},          {{83, 2}, {81, 1}, {79, 1}, {74, 4}},
    {{72, 2}, {76, 2}, {81, 2}, {79, 2}},          {{77, 2}, {76, 2}, {74, 4}},
};

constexpr int kIntroBars = 4;

// A touch of unevenness keeps the piano from sounding mechanical.
int Humanize(int velocity, uint32_t tick) { return velocity + int(HashU32(tick) % 9U) - 4; }

void SetUpChannel(MidiTrack& track, const char* name, int channel, int program, int volume, int pan) {
  track.Name(0, name);
  track.Program(0, channel, program);
  track.Control(0, channel, 7, volume);
  track.Control(0, channel, 10, pan);
  track.Control(0, channel, 91, 70);  // reverb
  track.Control(0, channel, 93, 20);  // chorus
}

}  // namespace

std::vector<uint8_t> ComposeDemoMusic() {
  MidiTrack piano, strings, bass;
  piano.Name(0, "Promenade");
  piano.Tempo(0, 750000);  // 80 beats a minute
  piano.TimeSignature(0, 4, 2);
  SetUpChannel(piano, "Piano", kPiano, 0, 100, 64);
  SetUpChannel(strings, "Cordes", kStrings, 48, 72, 44);
  SetUpChannel(bass, "Basse", kBass, 32, 90, 72);

  const int bars = kIntroBars + int(kTune.size());
  for (int bar = 0; bar < bars; ++bar) {
    const Chord& chord = kChords[bar % 4];
    const uint32_t start = uint32_t(bar) * kBar;
    for (int i = 0; i < 8; ++i) {
      const uint32_t tick = start + uint32_t(i) * kEighth;
      piano.Note(tick, kPiano, chord.arpeggio[size_t(i)], Humanize(i == 0 ? 58 : 46, tick), kEighth * 2);
    }
    for (int key : chord.strings) strings.Note(start, kStrings, key, bar < 2 ? 40 : 52, kBar);
    if (bar >= kIntroBars) {
      bass.Note(start, kBass, chord.bass, 72, kQuarter * 3 - 20);
      bass.Note(start + kQuarter * 3, kBass, chord.bass + 7, 60, kQuarter - 20);
      uint32_t tick = start;
      for (const Step& step : kTune[size_t(bar - kIntroBars)]) {
        const uint32_t length = uint32_t(step.eighths) * kEighth;
        if (step.key) piano.Note(tick, kPiano, step.key, Humanize(80, tick), length - 24);
        tick += length;
      }
    }
  }
  // The closing chord, held for a bar.
  const uint32_t end = uint32_t(bars) * kBar;
  for (int key : {48, 55, 60, 64, 67, 72})
    piano.Note(end + uint32_t(key - 48) * 6, kPiano, key, key == 72 ? 74 : 50, kBar - uint32_t(key - 48) * 6);
  for (int key : kChords[0].strings) strings.Note(end, kStrings, key, 48, kBar);
  bass.Note(end, kBass, 36, 70, kBar);

  return MidiFileBytes({piano, strings, bass}, kQuarter);
}

}  // namespace kalivue::demo
