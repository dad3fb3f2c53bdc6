/*
 * Measures a bitmap from a forward-only ByteSource without decoding it. The two headers are read
 * in order and checked, the end of the pixel data is worked out from them, and the source is then
 * skipped to that point, so a size is returned only when the data is really there. A header that
 * makes no sense throws kBadBitmap, an early end throws kCutShort, and a source with no bytes
 * gives an empty size.
 */
#include <algorithm>
#include <cstdint>
#include <limits>

#include "pictures/PictureReaders.h"

namespace kalivue {

namespace {

constexpr const char* kBadBitmap = "Image bitmap incorrecte";
constexpr const char* kCutShort = "Erreur de lecture du flux";

std::uint32_t U16(const unsigned char* p) { return p[0] | (p[1] << 8); }
// Widening before the shift keeps a high top byte from overflowing a signed int.
std::uint32_t U32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::int32_t S32(const unsigned char* p) { return static_cast<std::int32_t>(U32(p)); }

// Read comes back short only when the data has ended, so one comparison is enough and no retry is
// needed.
void ReadExactly(ByteSource& source, unsigned char* into, std::size_t n) {
  if (source.Read(into, n) != n) throw PictureError(kCutShort);
}

// Also guards the read that follows: accepted sizes run from 12 to 124, so headerSize - 4 cannot
// wrap and the rest fits in info.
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

}  // namespace

PictureSize ReadBmpSize(ByteSource& source) {
  unsigned char fileHeader[14];
  std::size_t got = source.Read(fileHeader, sizeof fileHeader);
  if (got == 0) return {};
  if (got < sizeof fileHeader) throw PictureError(kCutShort);
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') throw PictureError(kBadBitmap);
  const std::uint32_t offBits = U32(fileHeader + 10);

  // The buffer is not cleared, so a field may be read only if headerSize covers it. The first 4
  // bytes tell how many more to fetch.
  unsigned char info[124];
  ReadExactly(source, info, 4);
  const std::uint32_t headerSize = U32(info);
  if (!KnownHeaderSize(headerSize)) throw PictureError(kBadBitmap);
  ReadExactly(source, info + 4, headerSize - 4);

  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t planes = 0;
  std::uint32_t bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::uint32_t colorsUsed = 0;
  // The core header has unsigned 16-bit sizes and no compression field, so compression keeps its
  // 0, uncompressed.
  if (headerSize == 12) {
    width = U16(info + 4);
    height = U16(info + 6);
    planes = U16(info + 8);
    bits = U16(info + 10);
  } else {
    width = S32(info + 4);
    height = S32(info + 8);
    planes = U16(info + 12);
    bits = U16(info + 14);
    if (headerSize >= 40) {
      compression = U32(info + 16);
      sizeImage = U32(info + 20);
      colorsUsed = U32(info + 32);
    }
  }

  // Excluding the lowest 32-bit value lets the height be negated and still fit an int.
  if (planes != 1 || width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
    throw PictureError(kBadBitmap);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) throw PictureError(kBadBitmap);
  const bool rle = compression == 1 || compression == 2;
  switch (compression) {
    case 0:  // uncompressed
      break;
    case 1:  // RLE8
      if (bits != 8) throw PictureError(kBadBitmap);
      break;
    case 2:  // RLE4
      if (bits != 4) throw PictureError(kBadBitmap);
      break;
    case 3:  // bit fields
    case 6:  // bit fields with alpha
      if (bits != 16 && bits != 32) throw PictureError(kBadBitmap);
      break;
    default:  // embedded JPEG or PNG, or unknown
      throw PictureError(kBadBitmap);
  }
  // Only the size is wanted here, so the row order that the sign tells is dropped.
  if (height < 0) height = -height;

  // Masks follow a plain info header; later headers hold them inside.
  std::uint64_t masks = 0;
  // These bytes are not read, only counted, so that the table's place comes out right: 14 + 40 +
  // 12 = 66 for three masks.
  if (headerSize == 40 && compression == 3) masks = 12;
  if (headerSize == 40 && compression == 6) masks = 16;
  std::uint64_t colors = colorsUsed;
  // Zero stands for a full table at low depths: 4 bits give 16 colors.
  if (bits <= 8 && colors == 0) colors = std::uint64_t(1) << bits;
  const std::uint64_t entrySize = headerSize == 12 ? 3 : 4;
  const std::uint64_t headerEnd = 14 + headerSize + masks;
  const std::uint64_t tableEnd = headerEnd + colors * entrySize;
  // Writers that count the table differently still point at the pixels.
  const std::uint64_t pixelStart = offBits >= headerEnd ? offBits : tableEnd;

  std::uint64_t dataSize;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max() / 2;
  if (rle) {
    dataSize = sizeImage;
  } else {
    const std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
    const std::uint64_t rows = std::uint64_t(height);
    // Tests by division so the product cannot overflow; the cap at half the range leaves room for
    // the offsets added later.
    dataSize = stride > kMax / rows ? kMax : stride * rows;
  }

  // Counted from the end of the info header, where the source now stands; masks and table are part
  // of the skip. A 2 by 2 image of 24 bits with offset 54 has rows of 8 bytes, so 0 + 16 bytes are
  // skipped.
  std::uint64_t toSkip = pixelStart - (14 + headerSize) + dataSize;
  while (toSkip > 0) {
    // The total is 64-bit but Skip takes a size_t, which may be narrower, so large distances go in
    // several steps.
    const std::size_t step =
        static_cast<std::size_t>(std::min<std::uint64_t>(toSkip, std::numeric_limits<std::size_t>::max() / 2));
    if (source.Skip(step) != step) throw PictureError(kCutShort);
    toSkip -= step;
  }
  return {static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace kalivue
