// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writes standard MIDI files (format 1) from timed events.

#include <cstdint>
#include <string>
#include <vector>

namespace kalivue::demo {

void AppendVariableLength(std::vector<uint8_t>& out, uint32_t value);

class MidiTrack {
 public:
  void Name(uint32_t tick, const std::string& text);
  void Tempo(uint32_t tick, uint32_t microsecondsPerQuarter);
  void TimeSignature(uint32_t tick, int numerator, int denominatorPower);
  void Program(uint32_t tick, int channel, int program);
  void Control(uint32_t tick, int channel, int controller, int value);
  // A note on and its note off, duration ticks later.
  void Note(uint32_t tick, int channel, int key, int velocity, uint32_t duration);

  // The MTrk chunk: events in time order, a note off before a note on at
  // the same tick (so a repeated key is not cut short), End of Track last.
  std::vector<uint8_t> Chunk() const;

 private:
  struct Event {
    uint32_t tick;
    int order;  // 0 for note offs, 1 for everything else
    std::vector<uint8_t> bytes;
  };
  void Add(uint32_t tick, int order, std::vector<uint8_t> bytes);
  std::vector<Event> events_;
};

// Header chunk plus every track's chunk.
std::vector<uint8_t> MidiFileBytes(const std::vector<MidiTrack>& tracks, uint16_t ticksPerQuarter);

}  // namespace kalivue::demo
