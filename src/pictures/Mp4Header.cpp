// SPDX-License-Identifier: GPL-3.0-or-later
// ISO base media files (MP4, QuickTime, 3GP): the boxes are walked in
// order, the media data passed over by seeking, and only the few small
// boxes that tell the size, the turn and the duration are read.
#include <limits>
#include <optional>

#include "pictures/ClipReaders.h"

namespace kalivue::clips {

namespace {

constexpr std::uint32_t Fourcc(const char (&s)[5]) {
  return std::uint32_t{static_cast<unsigned char>(s[0])} << 24 | std::uint32_t{static_cast<unsigned char>(s[1])} << 16 |
         std::uint32_t{static_cast<unsigned char>(s[2])} << 8 | static_cast<unsigned char>(s[3]);
}

constexpr std::uint64_t kToEnd = std::numeric_limits<std::uint64_t>::max();

struct Box {
  std::uint32_t type = 0;
  std::uint64_t size = 0;  // of the body; kToEnd when it runs to the end of the data
};

// The next box within `left` bytes of its parent (kToEnd: the file); none
// at the end of the parent or of the file.
std::optional<Box> NextBox(ByteInput& input, std::uint64_t& left) {
  if (left != kToEnd && left < 8) {
    SkipBytes(input, left);  // a parent's trailing filler
    left = 0;
    return std::nullopt;
  }
  unsigned char head[16];
  const std::size_t got = input.Read(head, 8);
  if (got == 0 && left == kToEnd) return std::nullopt;
  if (got != 8) Damaged();
  Box box{Be32(head + 4), Be32(head)};
  std::uint64_t headerSize = 8;
  if (box.size == 1) {
    if (left != kToEnd && left < 16) Damaged();
    if (!input.ReadExactly(head + 8, 8)) Damaged();
    box.size = Be64(head + 8);
    headerSize = 16;
  } else if (box.size == 0) {
    box.size = kToEnd;  // to the end of the parent
  }
  if (box.size != kToEnd) {
    if (box.size < headerSize) Damaged();
    box.size -= headerSize;
  }
  if (left != kToEnd) {
    left -= headerSize;
    if (box.size == kToEnd) box.size = left;
    if (box.size > left) Damaged();
    left -= box.size;
  }
  return box;
}

// Walks the children of a box of `size` bytes; `visit(box)` reads or skips
// exactly box.size bytes (it may stop early by returning false, the rest
// being passed over when the size is known).
template <typename Visit>
void WalkBoxes(ByteInput& input, std::uint64_t size, Visit visit) {
  std::uint64_t left = size;
  while (auto box = NextBox(input, left)) {
    if (!visit(*box)) {
      if (left != kToEnd) SkipBytes(input, left);
      return;
    }
  }
}

void SkipBox(ByteInput& input, const Box& box) {
  if (box.size != kToEnd) SkipBytes(input, box.size);
}

std::vector<unsigned char> ReadBox(ByteInput& input, const Box& box, std::size_t keep) {
  if (box.size == kToEnd) Damaged();
  return ReadKeeping(input, box.size, keep);
}

struct Track {
  bool video = false;
  std::int64_t tkhdWidth = 0, tkhdHeight = 0;
  int rotation = 0;
  std::int64_t width = 0, height = 0;  // of the first sample entry
  std::uint32_t hSpacing = 0, vSpacing = 0;
};

// The turn a track's matrix applies, when it is a quarter turn or a half.
int MatrixRotation(const unsigned char* matrix) {
  const auto a = static_cast<std::int32_t>(Be32(matrix)), b = static_cast<std::int32_t>(Be32(matrix + 4));
  const auto c = static_cast<std::int32_t>(Be32(matrix + 12)), d = static_cast<std::int32_t>(Be32(matrix + 16));
  if (a == 0 && d == 0) {
    if (b > 0 && c < 0) return 90;
    if (b < 0 && c > 0) return 270;
  } else if (b == 0 && c == 0 && a < 0 && d < 0) {
    return 180;
  }
  return 0;
}

void ReadTkhd(const std::vector<unsigned char>& body, Track& track) {
  if (body.empty()) Damaged();
  const std::size_t base = body[0] == 1 ? 4 + 32 : 4 + 20;
  if (body.size() < base + 8 + 8 + 36 + 8) Damaged();
  const unsigned char* matrix = body.data() + base + 16;
  track.rotation = MatrixRotation(matrix);
  track.tkhdWidth = Be32(matrix + 36) >> 16;
  track.tkhdHeight = Be32(matrix + 40) >> 16;
}

void ReadStsd(const std::vector<unsigned char>& body, Track& track) {
  // Version and flags, the entry count, then the first entry: its size and
  // coding, 8 bytes of reference, and the visual fields up to their child
  // boxes at 86.
  if (body.size() < 8 + 86) return;
  const unsigned char* entry = body.data() + 8;
  const std::uint64_t entrySize = std::min<std::uint64_t>(Be32(entry), body.size() - 8);
  if (entrySize < 86) return;
  track.width = Be16(entry + 32);
  track.height = Be16(entry + 34);
  for (std::uint64_t at = 86; at + 8 <= entrySize;) {
    const std::uint32_t size = Be32(entry + at);
    if (size < 8 || size > entrySize - at) break;
    if (Be32(entry + at + 4) == Fourcc("pasp") && size >= 16) {
      track.hSpacing = Be32(entry + at + 8);
      track.vSpacing = Be32(entry + at + 12);
    }
    at += size;
  }
}

void ReadTrak(ByteInput& input, const Box& trak, Track& track) {
  const auto into = [&](auto& self, const Box& parent) -> void {
    WalkBoxes(input, parent.size, [&](const Box& box) {
      switch (box.type) {
        case Fourcc("tkhd"): ReadTkhd(ReadBox(input, box, 128), track); break;
        case Fourcc("mdia"):
        case Fourcc("minf"):
        case Fourcc("stbl"): self(self, box); break;
        case Fourcc("hdlr"): {
          // QuickTime has a second one in minf, for the data's reference.
          const auto body = ReadBox(input, box, 12);
          if (parent.type == Fourcc("mdia")) track.video = body.size() >= 12 && Be32(body.data() + 8) == Fourcc("vide");
          break;
        }
        case Fourcc("stsd"): ReadStsd(ReadBox(input, box, 4096), track); break;
        default: SkipBox(input, box);
      }
      return true;
    });
  };
  into(into, trak);
}

ClipHeader ReadMoov(ByteInput& input, const Box& moov) {
  std::int64_t durationMs = -1;
  bool sawHeader = false;
  std::optional<Track> video;
  WalkBoxes(input, moov.size, [&](const Box& box) {
    if (box.type == Fourcc("mvhd")) {
      const auto body = ReadBox(input, box, 32);
      const bool wide = !body.empty() && body[0] == 1;
      if (body.size() < (wide ? 32u : 20u)) Damaged();
      const std::uint32_t timescale = Be32(body.data() + (wide ? 20 : 12));
      const std::uint64_t duration = wide ? Be64(body.data() + 24) : Be32(body.data() + 16);
      const std::uint64_t unknown = wide ? ~std::uint64_t{0} : 0xFFFFFFFFu;
      // A fragmented file's header says 0: its length is in its fragments.
      if (timescale != 0 && duration != 0 && duration != unknown) {
        durationMs = DurationMs(static_cast<long double>(duration) * 1000 / timescale);
      }
      sawHeader = true;
    } else if (box.type == Fourcc("trak") && !video) {
      Track track;
      ReadTrak(input, box, track);
      if (track.video) video = track;
    } else {
      SkipBox(input, box);
    }
    return true;
  });
  if (!sawHeader) Damaged();
  if (!video) throw PictureError(kNoPicture);
  std::int64_t width = video->width, height = video->height;
  std::int64_t num = video->hSpacing, den = video->vSpacing;
  if (num == 0 || den == 0) {
    // Without pasp the track header's size is the shown one.
    num = den = 0;
    if (video->tkhdWidth > 0 && video->tkhdHeight > 0) {
      if (width > 0 && height > 0 && height == video->tkhdHeight) {
        num = video->tkhdWidth;
        den = width;
      } else {
        width = video->tkhdWidth;
        height = video->tkhdHeight;
      }
    }
  }
  return ShownClip(width, height, num, den, video->rotation, durationMs);
}

}  // namespace

bool SniffMp4(std::span<const unsigned char> head) {
  if (head.size() < 8) return false;
  switch (Be32(head.data() + 4)) {
    case Fourcc("ftyp"):
    case Fourcc("moov"):
    case Fourcc("mdat"):
    case Fourcc("wide"):
    case Fourcc("free"): return true;
    default: return false;
  }
}

ClipHeader ReadMp4Header(ByteInput& input) {
  std::uint64_t left = kToEnd;
  while (auto box = NextBox(input, left)) {
    if (box->type == Fourcc("moov")) return ReadMoov(input, *box);
    if (box->size == kToEnd) break;
    SkipBytes(input, box->size);
  }
  Damaged();
}

}  // namespace kalivue::clips
