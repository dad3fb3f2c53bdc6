// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A strict reader of standard MIDI files for the tests: it checks the
// structure our writer promises and sums up what would be heard.

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kalivue::demo::testing {

// Walks the bytes once from front to back with a single cursor and throws std::runtime_error at
// the first broken rule, so a summary comes back only when the whole buffer has been consumed. The
// tracks share one tempo map and one table of sounding notes, both keyed without regard to the
// track. Hanging notes and seconds are worked out after the last track, because a tempo change in
// one track also sets the timing of the others.
struct MidiSummary {
  int format = -1;
  int trackCount = 0;
  int ticksPerQuarter = 0;
  double seconds = 0;        // up to the last event of any track
  std::set<int> programmed;  // channels that got a program change
  int notes = 0;
  int hangingNotes = 0;  // note ons never switched off
};

inline MidiSummary ReadMidi(const QByteArray& file) {
  auto fail = [](const std::string& why) { throw std::runtime_error(why); };
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.constData());
  const size_t size = size_t(file.size());
  size_t pos = 0;
  // Must run before the bytes are read. Inside a track the limit is the track's end, so an event
  // cannot run on into the next chunk.
  auto need = [&](size_t n, size_t limit) {
    if (pos + n > limit) fail("truncated at byte " + std::to_string(pos));
  };
  auto u32 = [&] {
    need(4, size);
    const uint32_t v =
        uint32_t(bytes[pos]) << 24 | uint32_t(bytes[pos + 1]) << 16 | uint32_t(bytes[pos + 2]) << 8 | bytes[pos + 3];
    pos += 4;
    return v;
  };
  auto u16 = [&] {
    need(2, size);
    const int v = bytes[pos] << 8 | bytes[pos + 1];
    pos += 2;
    return v;
  };
  auto tag = [&](const char* name) {
    need(4, size);
    if (std::string(reinterpret_cast<const char*>(bytes + pos), 4) != name) fail(std::string("expected chunk ") + name);
    pos += 4;
  };

  MidiSummary summary;
  tag("MThd");
  if (u32() != 6) fail("header length is not 6");
  summary.format = u16();
  summary.trackCount = u16();
  summary.ticksPerQuarter = u16();
  // A set top bit would mean SMPTE time instead of ticks per quarter, and zero would break the
  // division in the seconds sum.
  if (summary.ticksPerQuarter <= 0 || summary.ticksPerQuarter >= 0x8000) fail("bad division");

  // Microseconds per quarter note by absolute tick. The entry at 0 is the MIDI default of 120
  // beats per minute, which a tempo event at tick 0 replaces.
  std::map<uint32_t, uint32_t> tempos{{0, 500000}};
  uint32_t lastTick = 0;
  // Counts instead of flags, so two note ons for the same channel and key need two note offs.
  std::map<std::pair<int, int>, int> sounding;
  for (int t = 0; t < summary.trackCount; ++t) {
    tag("MTrk");
    const uint32_t length = u32();
    const size_t end = pos + length;
    if (end > size) fail("track " + std::to_string(t) + " runs past the end of the file");
    // Seven bits per byte, highest first, with the top bit set while more follow: 0x81 0x48 gives
    // 1 * 128 + 72 = 200.
    auto vlq = [&] {
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) {
        need(1, end);
        const unsigned char b = bytes[pos++];
        v = v << 7 | (b & 0x7f);
        if (!(b & 0x80)) return v;
      }
      fail("variable-length quantity longer than 4 bytes");
      return v;
    };
    uint32_t tick = 0;
    int status = 0;
    bool ended = false;
    while (pos < end) {
      if (ended) fail("event after End of Track");
      tick += vlq();
      need(1, end);
      // A data byte here is left unread and reuses the last channel status. Meta and sysex events
      // reset the status to 0, so the event after them needs its own.
      if (bytes[pos] & 0x80) status = bytes[pos++];
      else if (status < 0x80 || status >= 0xf0) fail("running status without a status");
      if (status == 0xff) {
        need(1, end);
        const int type = bytes[pos++];
        const uint32_t n = vlq();
        need(n, end);
        if (type == 0x51) {
          if (n != 3) fail("tempo length");
          tempos[tick] = uint32_t(bytes[pos]) << 16 | uint32_t(bytes[pos + 1]) << 8 | bytes[pos + 2];
        }
        if (type == 0x2f) {
          if (n != 0) fail("End of Track length");
          ended = true;
        }
        pos += n;
        status = 0;
      } else if (status == 0xf0 || status == 0xf7) {
        const uint32_t n = vlq();
        need(n, end);
        pos += n;
        status = 0;
      } else {
        const int kind = status & 0xf0, channel = status & 0x0f;
        const size_t dataBytes = (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
        need(dataBytes, end);
        for (size_t i = 0; i < dataBytes; ++i)
          if (bytes[pos + i] & 0x80) fail("data byte with the top bit set");
        const int key = bytes[pos], velocity = dataBytes > 1 ? bytes[pos + 1] : 0;
        // A note on with velocity 0 counts as a note off.
        if (kind == 0x90 && velocity > 0) {
          ++sounding[{channel, key}];
          ++summary.notes;
        } else if (kind == 0x80 || kind == 0x90) {
          if (--sounding[{channel, key}] < 0) fail("note off without a note on");
        } else if (kind == 0xc0) {
          summary.programmed.insert(channel);
        }
        pos += dataBytes;
      }
    }
    if (!ended) fail("track " + std::to_string(t) + " does not end with End of Track");
    lastTick = std::max(lastTick, tick);
  }
  if (pos != size) fail("bytes after the last track");
  for (const auto& [note, count] : sounding) summary.hangingNotes += count;

  // Each pass adds the stretch before a change at the tempo then in force. With 480 ticks per
  // quarter, a change to 250000 at tick 960 and the end at 1920, that is 1.0 + 0.5 = 1.5 seconds.
  uint32_t previous = 0, tempo = 500000;
  for (const auto& [at, value] : tempos) {
    if (at >= lastTick) break;
    summary.seconds += double(at - previous) * tempo / 1e6 / summary.ticksPerQuarter;
    previous = at;
    tempo = value;
  }
  summary.seconds += double(lastTick - previous) * tempo / 1e6 / summary.ticksPerQuarter;
  return summary;
}

}  // namespace kalivue::demo::testing
