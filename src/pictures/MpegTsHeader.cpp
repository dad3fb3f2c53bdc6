// SPDX-License-Identifier: GPL-3.0-or-later
// MPEG transport streams (camcorders' .mts, .m2ts): the program tables lead
// to the video stream, whose first sequence parameters give the size. Only
// the first few megabytes are read, and the last one for the duration.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "pictures/ClipReaders.h"

namespace kalivue::clips {

namespace {

constexpr std::size_t kHeadLimit = 4u << 20;
constexpr std::size_t kTailRead = 1u << 20;
constexpr std::size_t kStreamBytesLimit = 1u << 20;
constexpr std::uint64_t kPtsWrap = std::uint64_t{1} << 33;

enum class Codec { None, Mpeg2, H264, Hevc };

Codec CodecOfStreamType(unsigned type) {
  switch (type) {
    case 0x01:
    case 0x02: return Codec::Mpeg2;
    case 0x1B: return Codec::H264;
    case 0x24: return Codec::Hevc;
    default: return Codec::None;
  }
}

// Video the show cannot size: MPEG-4 part 2, MVC, AVS, VC-1 and the like.
bool OtherVideoType(unsigned type) {
  return type == 0x10 || type == 0x20 || type == 0x21 || type == 0x42 || type == 0xD1 || type == 0xEA;
}

// Where a packet's sync byte sits, 188-byte packets or 192 (a 4-byte time
// stamp first, as Blu-ray and AVCHD write them); checked on three packets.
std::optional<std::size_t> PacketSize(std::span<const unsigned char> head) {
  for (std::size_t size : {188u, 192u}) {
    const std::size_t sync = size - 188;
    if (head.size() < sync + 2 * size + 1) continue;
    if (head[sync] == 0x47 && head[sync + size] == 0x47 && head[sync + 2 * size] == 0x47) return size;
  }
  return std::nullopt;
}

// The PTS of a PES packet's header, when it carries one.
std::optional<std::uint64_t> PesPts(std::span<const unsigned char> pes) {
  if (pes.size() < 14 || pes[0] != 0 || pes[1] != 0 || pes[2] != 1) return std::nullopt;
  if ((pes[7] & 0x80) == 0) return std::nullopt;
  const unsigned char* p = pes.data() + 9;
  return (std::uint64_t{p[0]} >> 1 & 7) << 30 | std::uint64_t{p[1]} << 22 | (std::uint64_t{p[2]} >> 1) << 15 |
         std::uint64_t{p[3]} << 7 | std::uint64_t{p[4]} >> 1;
}

// A packet's payload and whether a section or PES packet starts in it.
struct Packet {
  unsigned pid = 0;
  bool start = false;
  std::span<const unsigned char> payload;
};

std::optional<Packet> ParsePacket(std::span<const unsigned char> p) {
  if (p.size() < 188 || p[0] != 0x47) return std::nullopt;
  Packet packet;
  packet.pid = (p[1] & 0x1Fu) << 8 | p[2];
  packet.start = (p[1] & 0x40) != 0;
  const unsigned control = p[3] >> 4 & 3;
  std::size_t at = 4;
  if (control & 2) at += 1 + std::size_t{p[4]};
  if ((control & 1) == 0 || at >= 188) return packet;
  packet.payload = p.subspan(at, 188 - at);
  return packet;
}

// A table section gathered across packets.
class Section {
 public:
  void Add(const Packet& packet) {
    auto payload = packet.payload;
    if (packet.start) {
      if (payload.empty() || payload[0] + 1u > payload.size()) return;
      bytes_.assign(payload.begin() + 1 + payload[0], payload.end());
    } else if (!bytes_.empty() && bytes_.size() < 4096) {
      bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    }
  }
  // The section's body after its 8-byte header, without the CRC, once whole.
  std::optional<std::span<const unsigned char>> Body(unsigned tableId) const {
    if (bytes_.size() < 3 || bytes_[0] != tableId) return std::nullopt;
    const std::size_t length = (bytes_[1] & 0x0Fu) << 8 | bytes_[2];
    if (length < 9 || bytes_.size() < 3 + length) return std::nullopt;
    return std::span<const unsigned char>(bytes_).subspan(8, length - 9);
  }

 private:
  std::vector<unsigned char> bytes_;
};

// The start of the next start code (00 00 01) from `from`; npos for none.
std::size_t FindStartCode(std::span<const unsigned char> bytes, std::size_t from) {
  for (std::size_t i = from; i + 3 <= bytes.size(); ++i) {
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) return i;
  }
  return std::string::npos;
}

// The coded size from the stream's bytes so far, once its parameters have
// arrived whole (the next start code follows them), or `complete` says no
// more will come. `from` is where to look, moved on past what was looked at.
std::optional<CodedSize> FindParameters(Codec codec, std::span<const unsigned char> stream, bool complete,
                                        std::size_t& from) {
  for (std::size_t at = FindStartCode(stream, from); at != std::string::npos; at = FindStartCode(stream, at + 3)) {
    from = at;
    const std::size_t unit = at + 3;
    if (unit >= stream.size()) return std::nullopt;
    bool wanted = false;
    switch (codec) {
      case Codec::H264: wanted = (stream[unit] & 0x1F) == 7; break;
      case Codec::Hevc: wanted = (stream[unit] >> 1 & 0x3F) == 33; break;
      case Codec::Mpeg2: wanted = stream[unit] == 0xB3; break;
      case Codec::None: break;
    }
    if (!wanted) {
      from = unit;
      continue;
    }
    const std::size_t end = FindStartCode(stream, unit);
    // Parameters are short: one without an end after a kilobyte is read as
    // it is.
    if (end == std::string::npos && !complete && stream.size() - unit < 1024) return std::nullopt;
    const auto nal = stream.subspan(unit, (end == std::string::npos ? stream.size() : end) - unit);
    if (codec == Codec::H264) return ParseH264Sps(nal);
    if (codec == Codec::Hevc) return ParseHevcSps(nal);
    return ParseMpeg2Sequence(nal.subspan(1));
  }
  // A start code may begin in the last two bytes.
  from = std::max(from, stream.size() < 2 ? std::size_t{0} : stream.size() - 2);
  return std::nullopt;
}

// The time from `firstPts` to the latest PTS of the video stream in the
// file's last megabyte (pictures come out of order: the last is not the
// latest), read apart from the walk; none when the input cannot seek.
std::optional<std::uint64_t> TicksToLastPts(ByteInput& input, std::size_t packetSize, unsigned pid,
                                            std::uint64_t firstPts) {
  const auto size = input.SeekableSize();
  if (!size || *size < packetSize) return std::nullopt;
  const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(*size, kTailRead));
  std::vector<unsigned char> tail(length);
  if (input.ReadAt(*size - length, tail.data(), length) != length) return std::nullopt;
  const std::size_t sync = packetSize - 188;
  // The packets line up with the file's end, or with the first run of sync
  // bytes found.
  std::size_t first = length % packetSize;
  while (first + sync + 2 * packetSize < length &&
         !(tail[first + sync] == 0x47 && tail[first + sync + packetSize] == 0x47)) {
    ++first;
  }
  std::optional<std::uint64_t> latest;
  for (std::size_t at = first; at + packetSize <= length; at += packetSize) {
    const auto packet = ParsePacket(std::span<const unsigned char>(tail).subspan(at + sync, 188));
    if (!packet || packet->pid != pid || !packet->start) continue;
    if (auto pts = PesPts(packet->payload)) {
      const std::uint64_t ticks = (*pts + kPtsWrap - firstPts) % kPtsWrap;
      // Half the clock's range on is a picture shown before the first.
      if (ticks < kPtsWrap / 2 && (!latest || ticks > *latest)) latest = ticks;
    }
  }
  return latest;
}

}  // namespace

bool SniffMpegTs(std::span<const unsigned char> head) { return PacketSize(head).has_value(); }

ClipHeader ReadMpegTsHeader(ByteInput& input) {
  std::vector<unsigned char> first(192 * 3);
  first.resize(input.Read(first.data(), first.size()));
  const auto packetSize = PacketSize(first);
  if (!packetSize) Damaged();
  const std::size_t sync = *packetSize - 188;

  std::vector<unsigned char> packet(*packetSize);
  std::size_t fromFirst = 0, read = 0;
  const auto nextPacket = [&]() -> std::optional<Packet> {
    if (read >= kHeadLimit) return std::nullopt;
    read += packet.size();
    if (fromFirst + packet.size() <= first.size()) {
      std::copy_n(first.begin() + static_cast<std::ptrdiff_t>(fromFirst), packet.size(), packet.begin());
      fromFirst += packet.size();
    } else {
      const std::size_t have = first.size() - fromFirst;
      std::copy_n(first.begin() + static_cast<std::ptrdiff_t>(fromFirst), have, packet.begin());
      fromFirst = first.size();
      if (!input.ReadExactly(packet.data() + have, packet.size() - have)) return std::nullopt;
    }
    return ParsePacket(std::span<const unsigned char>(packet).subspan(sync));
  };

  Section pat;
  std::set<unsigned> programPids;
  std::map<unsigned, Section> programs;
  bool sawProgram = false, sawOtherVideo = false;
  unsigned videoPid = 0;
  Codec codec = Codec::None;
  std::vector<unsigned char> stream;
  std::size_t scanned = 0;
  std::optional<std::uint64_t> firstPts;
  std::optional<CodedSize> coded;

  while (!coded) {
    const auto p = nextPacket();
    if (!p) break;
    if (codec == Codec::None) {
      if (p->pid == 0) {
        pat.Add(*p);
        if (auto body = pat.Body(0x00)) {
          for (std::size_t i = 0; i + 4 <= body->size(); i += 4) {
            const unsigned number = Be16(body->data() + i);
            if (number != 0) programPids.insert(Be16(body->data() + i + 2) & 0x1FFFu);
          }
        }
      } else if (programPids.count(p->pid) != 0) {
        Section& section = programs[p->pid];
        section.Add(*p);
        const auto body = section.Body(0x02);
        if (!body || body->size() < 4) continue;
        sawProgram = true;
        std::size_t at = 4 + ((Be16(body->data() + 2) & 0x0FFFu));
        while (at + 5 <= body->size() && codec == Codec::None) {
          const unsigned type = (*body)[at];
          const unsigned pid = Be16(body->data() + at + 1) & 0x1FFFu;
          codec = CodecOfStreamType(type);
          if (codec != Codec::None) videoPid = pid;
          sawOtherVideo = sawOtherVideo || OtherVideoType(type);
          at += 5 + (Be16(body->data() + at + 3) & 0x0FFFu);
        }
        programPids.erase(p->pid);
        if (codec == Codec::None && programPids.empty()) break;
      }
      continue;
    }
    if (p->pid != videoPid) continue;
    auto payload = p->payload;
    if (p->start) {
      // The PES header before the coded bytes.
      if (payload.size() < 9) continue;
      if (!firstPts) firstPts = PesPts(payload);
      const std::size_t skip = 9u + payload[8];
      if (skip > payload.size()) continue;
      payload = payload.subspan(skip);
    } else if (stream.empty()) {
      continue;
    }
    stream.insert(stream.end(), payload.begin(), payload.end());
    coded = FindParameters(codec, stream, false, scanned);
    if (stream.size() > kStreamBytesLimit) break;
  }
  if (!coded && codec != Codec::None && !stream.empty()) coded = FindParameters(codec, stream, true, scanned);
  if (!coded) {
    if (sawProgram && codec == Codec::None) throw PictureError(sawOtherVideo ? kUnsupported : kNoPicture);
    Damaged();
  }

  std::int64_t durationMs = -1;
  if (firstPts) {
    if (const auto ticks = TicksToLastPts(input, *packetSize, videoPid, *firstPts)) {
      durationMs = static_cast<std::int64_t>(*ticks / 90);
    }
  }
  return ShownClip(coded->width, coded->height, coded->sampleNum, coded->sampleDen, 0, durationMs);
}

}  // namespace kalivue::clips
