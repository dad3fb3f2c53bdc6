// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/ClipFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "pictures/ClipReaders.h"
#include "pictures/ExtensionTable.h"
#include "pictures/MeasurePicture.h"
#include "pictures/PictureFormat.h"
#include "pictures/PictureLimits.h"

namespace kalivue {

namespace clips {

// Always throws, so callers use it as a bare statement and go on as if the check had passed.
void Damaged() { throw PictureError(kDamaged); }

// Applies the sample aspect first and the rotation last, since the aspect stretches the stored
// width, before any turn. The pixel budget is checked on the stored size and again on the
// stretched one.
ClipHeader ShownClip(std::int64_t width, std::int64_t height, std::int64_t sampleNum, std::int64_t sampleDen,
                     int rotation, std::int64_t durationMs) {
  if (width <= 0 || height <= 0) Damaged();
  CheckPixelBudget(width, height);
  if (sampleNum > 0 && sampleDen > 0 && sampleNum != sampleDen) {
    // Wide or narrow samples widen or narrow the picture, as players show it.
    const double shown =
        std::round(static_cast<double>(width) * static_cast<double>(sampleNum) / static_cast<double>(sampleDen));
    // Clamped while still a double, as converting one too big for the integer type is undefined.
    // One past the budget is enough for the check below. In the normal case, 1440 wide with 4:3
    // samples becomes 1920.
    width = shown < 1                                   ? 1
            : shown > static_cast<double>(kPixelBudget) ? kPixelBudget + 1
                                                        : static_cast<std::int64_t>(shown);
    CheckPixelBudget(width, height);
  }
  ClipHeader header;
  header.rotation = rotation;
  // A quarter turn swaps the sides: 1920 by 1080 at 90 degrees is shown as 1080 by 1920.
  const bool sideways = rotation == 90 || rotation == 270;
  header.width = static_cast<int>(sideways ? height : width);
  header.height = static_cast<int>(sideways ? width : height);
  header.durationMs = durationMs;
  return header;
}

// Memory for all n bytes is taken before the first is read, so callers should bound n; ReadKeeping
// does it with keep.
std::vector<unsigned char> ReadBytes(ByteInput& input, std::size_t n) {
  std::vector<unsigned char> bytes(n);
  if (!input.ReadExactly(bytes.data(), n)) Damaged();
  return bytes;
}

// Moves the input on by n whatever is kept: with n 1000 and keep 64, it returns 64 bytes and skips
// 936.
std::vector<unsigned char> ReadKeeping(ByteInput& input, std::uint64_t n, std::size_t keep) {
  std::vector<unsigned char> bytes = ReadBytes(input, static_cast<std::size_t>(std::min<std::uint64_t>(n, keep)));
  SkipBytes(input, n - bytes.size());
  return bytes;
}

void SkipBytes(ByteInput& input, std::uint64_t n) {
  if (!input.SkipExactly(n)) Damaged();
}

}  // namespace clips

namespace {

// Row order matters: ReadClipHeader takes the first row whose sniff accepts the bytes.
const ClipFormat kClipFormats[] = {
    {"mp4", {"mp4", "m4v", "mov", "3gp"}, clips::SniffMp4, clips::ReadMp4Header},
    {"matroska", {"mkv", "webm"}, clips::SniffMatroska, clips::ReadMatroskaHeader},
    {"avi", {"avi"}, clips::SniffAvi, clips::ReadAviHeader},
    {"mpegts", {"mts", "m2ts"}, clips::SniffMpegTs, clips::ReadMpegTsHeader},
};

}  // namespace

std::span<const ClipFormat> ClipFormats() { return kClipFormats; }

const ClipFormat* ClipFormatOfExtension(std::string_view path) {
  return RowOfExtension(ClipFormats(), PictureExtension(path));
}

bool IsClipPath(std::string_view path) { return ClipFormatOfExtension(path) != nullptr; }

std::string ClipMask() { return MaskOf(ClipFormats()); }

ClipHeader ReadClipHeader(ByteInput& input, std::string_view path) {
  // A clip named for another container is read by what its bytes are.
  const std::span<const unsigned char> head = input.Available();
  const ClipFormat* format = nullptr;
  for (const ClipFormat& row : kClipFormats) {
    // Sniffing looks at the bytes without consuming them, so the chosen reader still starts at the
    // first byte.
    if (row.sniff(head)) {
      format = &row;
      break;
    }
  }
  // The name counts only when no row knows the bytes; if it names no clip format either, the clip
  // is reported as damaged.
  if (format == nullptr) format = ClipFormatOfExtension(path);
  if (format == nullptr) throw PictureError(clips::kDamaged);
  return format->readHeader(input);
}

ClipHeader MeasureClip(const std::string& path) {
  FileInput input = OpenPictureFile(path);
  return ReadClipHeader(input, path);
}

}  // namespace kalivue
