// SPDX-License-Identifier: GPL-3.0-or-later
// AVI: the header list (hdrl) at the front of the RIFF file is read whole;
// its main header and the video stream's header and format tell the rest.
#include <optional>

#include "pictures/ClipReaders.h"

namespace kalivue::clips {

namespace {

bool Is(const unsigned char* p, const char (&tag)[5]) {
  return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}

// The chunks of a list body: `visit(tag, body)` for each; a chunk running
// past the list is cut to it (writers that crash leave such lists).
template <typename Visit>
void WalkChunks(std::span<const unsigned char> list, Visit visit) {
  std::size_t at = 0;
  while (list.size() - at >= 8) {
    const unsigned char* tag = list.data() + at;
    const std::size_t size = std::min<std::size_t>(Le32(tag + 4), list.size() - at - 8);
    visit(tag, list.subspan(at + 8, size));
    at += 8 + size + (size & 1);
    if (at > list.size()) break;
  }
}

struct Stream {
  bool video = false;
  std::uint32_t scale = 0, rate = 0, length = 0;
  std::int64_t width = 0, height = 0;
  std::uint32_t aspect = 0;  // vprp's frame aspect, x << 16 | y
};

Stream ReadStreamList(std::span<const unsigned char> strl) {
  Stream stream;
  WalkChunks(strl, [&](const unsigned char* tag, std::span<const unsigned char> body) {
    if (Is(tag, "strh") && body.size() >= 36) {
      stream.video = Is(body.data(), "vids");
      stream.scale = Le32(body.data() + 20);
      stream.rate = Le32(body.data() + 24);
      stream.length = Le32(body.data() + 32);
    } else if (Is(tag, "strf") && stream.video && body.size() >= 12) {
      stream.width = static_cast<std::int32_t>(Le32(body.data() + 4));
      const auto height = static_cast<std::int32_t>(Le32(body.data() + 8));
      // Negative: stored top-down.
      stream.height = height < 0 ? -std::int64_t{height} : height;
    } else if (Is(tag, "vprp") && body.size() >= 24) {
      stream.aspect = Le32(body.data() + 20);
    }
  });
  return stream;
}

}  // namespace

bool SniffAvi(std::span<const unsigned char> head) {
  return head.size() >= 12 && Is(head.data(), "RIFF") && Is(head.data() + 8, "AVI ");
}

ClipHeader ReadAviHeader(ByteInput& input) {
  const auto riff = ReadBytes(input, 12);
  if (!SniffAvi(riff)) Damaged();
  // The header list comes first; a little filler before it is passed over.
  std::vector<unsigned char> hdrl;
  for (int chunk = 0; chunk < 16 && hdrl.empty(); ++chunk) {
    const auto head = ReadBytes(input, 8);
    const std::uint32_t size = Le32(head.data() + 4);
    if (Is(head.data(), "LIST")) {
      if (size < 4 || size > (1u << 20)) Damaged();
      auto body = ReadBytes(input, size);
      if (Is(body.data(), "hdrl")) hdrl.assign(body.begin() + 4, body.end());
      if (Is(body.data(), "movi")) break;
    } else {
      SkipBytes(input, std::uint64_t{size} + (size & 1));
    }
  }
  if (hdrl.empty()) Damaged();

  std::uint32_t microsPerFrame = 0, totalFrames = 0;
  std::int64_t mainWidth = 0, mainHeight = 0;
  bool sawMain = false;
  std::optional<Stream> video;
  WalkChunks(hdrl, [&](const unsigned char* tag, std::span<const unsigned char> body) {
    if (Is(tag, "avih") && body.size() >= 40) {
      microsPerFrame = Le32(body.data());
      totalFrames = Le32(body.data() + 16);
      mainWidth = Le32(body.data() + 32);
      mainHeight = Le32(body.data() + 36);
      sawMain = true;
    } else if (Is(tag, "LIST") && body.size() >= 4 && Is(body.data(), "strl") && !video) {
      Stream stream = ReadStreamList(body.subspan(4));
      if (stream.video) video = stream;
    }
  });
  if (!sawMain) Damaged();
  if (!video) throw PictureError(kNoPicture);

  std::int64_t durationMs = -1;
  if (video->rate != 0 && video->scale != 0 && video->length != 0) {
    durationMs = DurationMs(static_cast<long double>(video->length) * video->scale * 1000 / video->rate);
  } else if (microsPerFrame != 0 && totalFrames != 0) {
    durationMs = DurationMs(static_cast<long double>(totalFrames) * microsPerFrame / 1000);
  }
  const std::int64_t width = video->width > 0 ? video->width : mainWidth;
  const std::int64_t height = video->height > 0 ? video->height : mainHeight;
  // A frame aspect (4:3, 16:9) other than the pixels' own.
  std::int64_t num = 0, den = 0;
  const std::int64_t aspectX = video->aspect >> 16, aspectY = video->aspect & 0xFFFF;
  if (aspectX > 0 && aspectY > 0) {
    num = aspectX * height;
    den = aspectY * width;
  }
  return ShownClip(width, height, num, den, 0, durationMs);
}

}  // namespace kalivue::clips
