// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdint>
#include <limits>

#include "pictures/Bmp.h"

namespace kalivue {

namespace {

// Little-endian: the low byte comes first, so 28 00 in hex reads as 40.
std::uint32_t U16(const unsigned char* p) { return p[0] | (p[1] << 8); }
// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would overflow
// when shifted by 24.
std::uint32_t U32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::int32_t S32(const unsigned char* p) { return static_cast<std::int32_t>(U32(p)); }

constexpr std::uint32_t kFileHeaderSize = 14;

// Parsing relies on this list as a bound too: the smallest size keeps size - 4 from wrapping, the
// largest just fills the 124-byte buffer.
bool KnownHeaderSize(std::uint32_t size) {
  switch (size) {
    case 12:   // core (OS/2 1.x)
    case 16:   // OS/2 2.x, short form
    case 40:   // info
    case 52:   // info with RGB masks
    case 56:   // info with RGBA masks
    case 64:   // OS/2 2.x
    case 108:  // v4
    case 124:  // v5
      return true;
    default: return false;
  }
}

// Depth and compression are checked as a pair: RLE8 goes with 8 bits alone, RLE4 with 4, bit
// fields with 16 or 32.
bool KnownDepth(int bits, std::uint32_t compression, bool os2) {
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  switch (compression) {
    case kBmpRgb: return true;
    case kBmpRle8: return bits == 8;
    case kBmpRle4: return bits == 4;
    // OS/2 2.x gives codes 3 and 4 other meanings (Huffman, RLE24): unsupported.
    case kBmpBitFields:
    case kBmpAlphaBitFields: return !os2 && (bits == 16 || bits == 32);
    default: return false;  // embedded JPEG or PNG, or unknown
  }
}

}  // namespace

// Reads strictly forward and, on kNone, leaves the input at h->tableStart, which ReadBmpSize
// counts on. Fields are stored along the way, so after a fault h may be half filled. Headers under
// 40 bytes leave compression and dataSize as the caller had them, so pass a fresh BmpHeader.
BmpFault ParseBmpHeader(ByteInput& input, BmpHeader* h) {
  unsigned char file[kFileHeaderSize];
  const std::size_t got = input.Read(file, sizeof file);
  // No bytes at all is kept apart from a partial header: ReadBmpSize answers it with an empty size
  // instead of an exception.
  if (got == 0) return BmpFault::kEmpty;
  if (got < sizeof file) return BmpFault::kCutShort;
  if (file[0] != 'B' || file[1] != 'M') return BmpFault::kMalformed;
  const std::uint32_t pixelOffset = U32(file + 10);

  unsigned char info[124] = {};
  if (!input.ReadExactly(info, 4)) return BmpFault::kCutShort;
  const std::uint32_t size = U32(info);
  if (!KnownHeaderSize(size)) return BmpFault::kMalformed;
  if (!input.ReadExactly(info + 4, size - 4)) return BmpFault::kCutShort;

  const bool core = size == 12;
  const bool os2 = size == 16 || size == 64;
  // 64 bits hold both the unsigned 16-bit sizes of the core header and the signed 32-bit ones of
  // the others.
  std::int64_t width, height;
  std::uint32_t planes;
  std::uint32_t colorsUsed = 0;
  if (core) {
    width = U16(info + 4);
    height = U16(info + 6);
    planes = U16(info + 8);
    h->bits = static_cast<int>(U16(info + 10));
  } else {
    width = S32(info + 4);
    height = S32(info + 8);
    planes = U16(info + 12);
    h->bits = static_cast<int>(U16(info + 14));
    // The 16-byte header ends right after the bit depth, so it has none of these fields.
    if (size >= 40) {
      h->compression = U32(info + 16);
      h->dataSize = U32(info + 20);
      colorsUsed = U32(info + 32);
    }
  }
  // The lowest 32-bit height is refused because its magnitude, 2147483648, does not fit the int
  // stored below.
  if (planes != 1 || width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
    return BmpFault::kMalformed;
  if (!KnownDepth(h->bits, h->compression, os2)) return BmpFault::kMalformed;
  h->width = static_cast<int>(width);
  // The sign carries the row order: -480 gives topDown with a height of 480.
  h->topDown = height < 0;
  h->height = static_cast<int>(height < 0 ? -height : height);

  // Masks follow a plain info header; later headers hold them inside.
  std::uint32_t maskBytes = 0;
  if (h->compression == kBmpBitFields || h->compression == kBmpAlphaBitFields) {
    unsigned char masks[16] = {};
    if (size >= 52) {
      // A 52-byte header holds three masks, so the fourth stays zero.
      std::copy_n(info + 40, size >= 56 ? 16 : 12, masks);
    } else {
      maskBytes = h->compression == kBmpAlphaBitFields ? 16 : 12;
      if (!input.ReadExactly(masks, maskBytes)) return BmpFault::kCutShort;
    }
    for (std::size_t i = 0; i < 4; ++i) h->masks[i] = U32(masks + 4 * i);
  }

  h->tableEntries = colorsUsed;
  // A count of zero means the full table for the depth: 8 bits give 256 entries. Above 8 bits zero
  // stays zero.
  if (h->bits <= 8 && h->tableEntries == 0) h->tableEntries = std::uint64_t{1} << h->bits;
  h->entrySize = core ? 3 : 4;
  h->tableStart = kFileHeaderSize + size + maskBytes;
  const std::uint64_t tableEnd = h->tableStart + h->tableEntries * h->entrySize;
  // An offset that points inside the headers is ignored and the pixels are taken to follow the
  // table. With a 40-byte header, 8 bits and no count, that is 54 + 256 * 4 = 1078.
  h->pixelStart = pixelOffset >= h->tableStart ? pixelOffset : tableEnd;
  if (h->tableStart + h->PaletteEntries() * h->entrySize > h->pixelStart) return BmpFault::kCutShort;
  return BmpFault::kNone;
}

// Skips through the pixel data before answering, so a file that ends too soon throws even though
// its header is sound.
PictureSize ReadBmpSize(ByteInput& input) {
  BmpHeader h;
  switch (ParseBmpHeader(input, &h)) {
    case BmpFault::kNone: break;
    case BmpFault::kEmpty: return {};
    case BmpFault::kCutShort: throw PictureError("Erreur de lecture du flux");
    case BmpFault::kMalformed: throw PictureError("Image bitmap incorrecte");
  }
  std::uint64_t dataSize;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max() / 2;
  if (h.Rle()) {
    // Compressed rows have no length that follows from the width, so the header's own figure is
    // used.
    dataSize = h.dataSize;
  } else {
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, which round up to 96, or 12
    // bytes.
    const std::uint64_t stride = (std::uint64_t(h.width) * h.bits + 31) / 32 * 4;
    const auto rows = std::uint64_t(h.height);
    // Dividing first avoids an overflowing product; rows is at least 1 because a zero height was
    // refused. Capping at half the range leaves room for the sum below.
    dataSize = stride > kMax / rows ? kMax : stride * rows;
  }
  if (!input.SkipExactly(h.pixelStart - h.tableStart + dataSize)) throw PictureError("Erreur de lecture du flux");
  return {h.width, h.height};
}

}  // namespace kalivue
