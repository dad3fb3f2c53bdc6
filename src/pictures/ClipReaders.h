// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The clip table's rows: how each container's bytes start and its header
// reader. Shared by ClipFormat.cpp and the header readers only.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pictures/ByteInput.h"
#include "pictures/ClipFormat.h"

namespace kalivue::clips {

inline constexpr const char* kDamaged = "Vidéo endommagée";
inline constexpr const char* kNoPicture = "Vidéo sans image";
inline constexpr const char* kUnsupported = "Format vidéo non pris en charge";

[[noreturn]] void Damaged();

// The size a clip is shown at from its stored size, the shape of its
// samples (num:den, 0 or equal for square) and the container's rotation;
// throws "Vidéo endommagée" for no size and the pixel budget's messages.
ClipHeader ShownClip(std::int64_t width, std::int64_t height, std::int64_t sampleNum, std::int64_t sampleDen,
                     int rotation, std::int64_t durationMs);

// A duration in milliseconds as a header computes it; -1 past any clip's
// (a year).
inline std::int64_t DurationMs(long double ms) {
  return ms >= 0 && ms < 365.0L * 24 * 3600 * 1000 ? static_cast<std::int64_t>(ms) : -1;
}

// `n` bytes, or "Vidéo endommagée" when the data ends first.
std::vector<unsigned char> ReadBytes(ByteInput& input, std::size_t n);
// The first `keep` of `n` bytes (the rest passed over), as above.
std::vector<unsigned char> ReadKeeping(ByteInput& input, std::uint64_t n, std::size_t keep);
void SkipBytes(ByteInput& input, std::uint64_t n);

inline std::uint32_t Be16(const unsigned char* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
inline std::uint32_t Be32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
inline std::uint64_t Be64(const unsigned char* p) { return std::uint64_t{Be32(p)} << 32 | Be32(p + 4); }
inline std::uint32_t Le16(const unsigned char* p) { return std::uint32_t{p[1]} << 8 | p[0]; }
inline std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

bool SniffMp4(std::span<const unsigned char> head);
bool SniffMatroska(std::span<const unsigned char> head);
bool SniffAvi(std::span<const unsigned char> head);
bool SniffMpegTs(std::span<const unsigned char> head);

ClipHeader ReadMp4Header(ByteInput& input);
ClipHeader ReadMatroskaHeader(ByteInput& input);
ClipHeader ReadAviHeader(ByteInput& input);
ClipHeader ReadMpegTsHeader(ByteInput& input);

// The stored size and sample shape a video stream's own parameters give.
struct CodedSize {
  int width = 0;
  int height = 0;
  int sampleNum = 0;
  int sampleDen = 0;
};
// An H.264 sequence parameter set NAL unit (its header byte first), an
// HEVC one (its two header bytes first), an MPEG-1/2 sequence header (after
// its start code); as stored, with emulation prevention bytes. Throw
// "Vidéo endommagée".
CodedSize ParseH264Sps(std::span<const unsigned char> nal);
CodedSize ParseHevcSps(std::span<const unsigned char> nal);
CodedSize ParseMpeg2Sequence(std::span<const unsigned char> header);

}  // namespace kalivue::clips
