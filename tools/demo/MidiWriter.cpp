// SPDX-License-Identifier: GPL-3.0-or-later
#include "MidiWriter.h"

#include <algorithm>

namespace kalivue::demo {

namespace {

// Builds a Standard MIDI File in memory. A MidiTrack collects encoded events with absolute ticks
// in any order; Chunk sorts them and turns the ticks into delta times, and MidiFileBytes puts the
// header in front of the chunks.
void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

// Data bytes must keep the top bit clear, since it marks a status byte.
uint8_t Data(int value) { return uint8_t(std::clamp(value, 0, 127)); }

uint8_t Status(int kind, int channel) { return uint8_t(kind | (channel & 15)); }

}  // namespace

// Splits off seven bits at a time, lowest first, then writes them in reverse with the top bit set
// on all but the last. 200 becomes 0x81 0x48, and 0 still yields one byte.
void AppendVariableLength(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = uint8_t(value & 0x7f);
    value >>= 7;
  } while (value);
  while (count > 1) out.push_back(uint8_t(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

void MidiTrack::Add(uint32_t tick, int order, std::vector<uint8_t> bytes) {
  events_.push_back({tick, order, std::move(bytes)});
}

void MidiTrack::Name(uint32_t tick, const std::string& text) {
  std::vector<uint8_t> bytes{0xff, 0x03};
  AppendVariableLength(bytes, uint32_t(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
  Add(tick, 1, std::move(bytes));
}

void MidiTrack::Tempo(uint32_t tick, uint32_t microsecondsPerQuarter) {
  std::vector<uint8_t> bytes{0xff, 0x51, 0x03};
  // Only the low 24 bits are stored, so the tempo must stay below 16777216.
  AppendBigEndian(bytes, microsecondsPerQuarter, 3);
  Add(tick, 1, std::move(bytes));
}

void MidiTrack::TimeSignature(uint32_t tick, int numerator, int denominatorPower) {
  Add(tick, 1, {0xff, 0x58, 0x04, uint8_t(numerator), uint8_t(denominatorPower), 24, 8});
}

void MidiTrack::Program(uint32_t tick, int channel, int program) {
  Add(tick, 1, {Status(0xc0, channel), Data(program)});
}

void MidiTrack::Control(uint32_t tick, int channel, int controller, int value) {
  Add(tick, 1, {Status(0xb0, channel), Data(controller), Data(value)});
}

void MidiTrack::Note(uint32_t tick, int channel, int key, int velocity, uint32_t duration) {
  // Velocity is at least 1, because a note-on with velocity 0 means note-off.
  Add(tick, 1, {Status(0x90, channel), Data(key), uint8_t(std::clamp(velocity, 1, 127))});
  // Order 0 sorts the release before a new note on the same key at the same tick, which would
  // otherwise be cut off.
  Add(tick + duration, 0, {Status(0x80, channel), Data(key), 64});
}

std::vector<uint8_t> MidiTrack::Chunk() const {
  std::vector<Event> sorted = events_;
  // The stable sort keeps events of equal tick and order as they were added, so a program change
  // added before a note stays ahead of it.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  std::vector<uint8_t> body;
  uint32_t now = 0;
  for (const Event& event : sorted) {
    AppendVariableLength(body, event.tick - now);
    now = event.tick;
    body.insert(body.end(), event.bytes.begin(), event.bytes.end());
  }
  // The end-of-track event counts towards the chunk length, so it is added first.
  body.insert(body.end(), {0x00, 0xff, 0x2f, 0x00});
  std::vector<uint8_t> chunk{'M', 'T', 'r', 'k'};
  AppendBigEndian(chunk, uint32_t(body.size()), 4);
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

std::vector<uint8_t> MidiFileBytes(const std::vector<MidiTrack>& tracks, uint16_t ticksPerQuarter) {
  std::vector<uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  AppendBigEndian(out, uint32_t(tracks.size()), 2);
  AppendBigEndian(out, ticksPerQuarter, 2);
  for (const MidiTrack& track : tracks) {
    const std::vector<uint8_t> chunk = track.Chunk();
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

}  // namespace kalivue::demo
