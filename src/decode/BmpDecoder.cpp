/*
 * Turns a bitmap stream into an image of the target size without holding the full-size picture in
 * memory. ReadHeader goes first: it checks the headers, fills Header with the size, masks and
 * palette, and leaves the reader at the pixels. DecodeRaw or DecodeRle then unpacks one row at a
 * time into 0x00RRGGBB values and pushes it, in file order, to a RowResampler that writes into the
 * output image. A bad header or a cancel gives an empty result, while pixel data that runs out
 * only ends the rows early.
 */
#include "decode/BmpDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "decode/Resample.h"

namespace kalivue {

namespace {

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// Little-endian, assembled byte by byte, so neither the alignment of `p` nor the host's byte order
// matters: 36 04 gives 0x0436.
uint32_t U16(const uint8_t* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

// Extracts one channel by its mask and widens it to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;

  // A zero mask leaves max at 0; Get must then return early, as it divides by max.
  explicit Channel(uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    // 0x7c00 gives shift 10 and max 31. With holes, binary 101 is 5 and becomes 7. From 0x80000000
    // up, bit_ceil would have no 32-bit result, hence the separate case.
    max = m >> shift;
    // A mask with holes is read as if it were contiguous up to its top bit.
    max = (max >= 0x80000000u) ? 0xffffffffu : (std::bit_ceil(max + 1) - 1);
  }
  uint32_t Get(uint32_t pixel) const {
    if (mask == 0) return 0;
    // 64 bits, because a channel as wide as the whole pixel would overflow when multiplied by 255.
    const uint64_t v = (pixel & mask) >> shift;
    // Adding half of max rounds to nearest: 16 in a 5-bit channel gives (4080 + 15) / 31 = 132.
    return static_cast<uint32_t>((v * 255 + max / 2) / max);
  }
};

struct Header {
  int width = 0;
  int height = 0;  // rows; topDown tells their order
  bool topDown = false;
  int bits = 0;
  uint32_t compression = kRgb;
  Channel red, green, blue, alpha;
  bool hasAlpha = false;
  // 0x00RRGGBB; 256 entries for depths up to 8 bits, empty for the others.
  std::vector<uint32_t> palette;
};

bool ReadExact(ByteReader& reader, void* dst, size_t n) { return reader.Read(dst, n) == n; }

bool ReadHeader(ByteReader& reader, Header* h) {
  uint8_t file[14];
  if (!ReadExact(reader, file, sizeof file) || file[0] != 'B' || file[1] != 'M') return false;
  const uint32_t pixelOffset = U32(file + 10);
  uint8_t info[124] = {};
  if (!ReadExact(reader, info, 4)) return false;
  const uint32_t size = U32(info);
  if (size < 12 || size > 4096) return false;
  // Fields beyond a short header stay zero in `info`, and the part of a long header beyond 124
  // bytes is skipped, so the fixed offsets below can be read for any accepted size.
  const size_t kept = std::min<size_t>(size, sizeof info);
  if (!ReadExact(reader, info + 4, kept - 4) || !reader.Skip(size - kept)) return false;

  const bool core = size == 12;
  const bool os2 = size == 16 || size == 64;
  int32_t height;
  if (core) {
    h->width = static_cast<int>(U16(info + 4));
    height = static_cast<int32_t>(U16(info + 6));
    h->bits = static_cast<int>(U16(info + 10));
  } else {
    h->width = I32(info + 4);
    height = I32(info + 8);
    h->bits = static_cast<int>(U16(info + 14));
    h->compression = size >= 20 ? U32(info + 16) : kRgb;
  }
  // INT32_MIN has no positive counterpart, so the negation below would overflow.
  if (h->width <= 0 || height == 0 || height == INT32_MIN) return false;
  h->topDown = height < 0;
  h->height = height < 0 ? -height : height;
  // Bounds the row buffers: at 32 bits the widest row takes 1 MiB.
  if (h->width > kBmpMaxSide || h->height > kBmpMaxSide) return false;

  // OS/2 2.x gives codes 3 and 4 other meanings (Huffman, RLE24): unsupported.
  if (os2 && h->compression > kRle4) return false;
  // The row decoders rely on these pairings: RLE needs a palette, which exists only up to 8 bits,
  // and masks are applied only to 16- and 32-bit pixels.
  switch (h->compression) {
    case kRgb:
      if (h->bits != 1 && h->bits != 4 && h->bits != 8 && h->bits != 16 && h->bits != 24 && h->bits != 32) return false;
      break;
    case kRle8:
      if (h->bits != 8) return false;
      break;
    case kRle4:
      if (h->bits != 4) return false;
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (h->bits != 16 && h->bits != 32) return false;
      break;
    default: return false;
  }

  if (h->compression == kBitFields || h->compression == kAlphaBitFields) {
    uint8_t masks[16] = {};
    // Headers of 52 bytes or more contain the masks, already in `info`; after shorter ones they
    // follow in the stream and must be consumed before headerEnd is taken. An alpha mask that is
    // not given stays zero.
    if (size >= 52) {
      std::memcpy(masks, info + 40, size >= 56 ? 16 : 12);
    } else {
      const size_t n = h->compression == kAlphaBitFields ? 16 : 12;
      if (!ReadExact(reader, masks, n)) return false;
    }
    h->red = Channel(U32(masks));
    h->green = Channel(U32(masks + 4));
    h->blue = Channel(U32(masks + 8));
    h->alpha = Channel(U32(masks + 12));
    h->hasAlpha = h->alpha.mask != 0;
  } else if (h->bits == 16) {
    h->red = Channel(0x7c00);
    h->green = Channel(0x03e0);
    h->blue = Channel(0x001f);
  }

  // The pixels start at the file header's offset, or right after the colour
  // table when that offset points into the headers.
  const uint64_t headerEnd = reader.Position();
  const uint64_t used = core ? 0 : U32(info + 32);
  // A count of zero means a full table, 256 entries at 8 bits. Above 8 bits a nonzero count is a
  // table that is not read, only stepped over through `start`.
  const uint64_t declared = used == 0 && h->bits <= 8 ? (uint64_t{1} << h->bits) : used;
  const uint64_t entry = core ? 3 : 4;
  uint64_t read = 0;
  if (h->bits <= 8) {
    // A count too large for the depth is clipped: 300 entries at 4 bits read 16, and the other 284
    // are added to `start` when the file's offset cannot be used.
    read = std::min<uint64_t>(declared, uint64_t{1} << h->bits);
    std::vector<uint8_t> raw(static_cast<size_t>(read * entry));
    if (!ReadExact(reader, raw.data(), raw.size())) return false;
    // Full size whatever the file declares, so that an index beyond its table finds black instead
    // of running off the vector.
    h->palette.assign(256, 0);
    for (size_t i = 0; i < read; ++i) {
      const uint8_t* p = &raw[i * entry];
      h->palette[i] = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
  }
  const uint64_t start = pixelOffset >= headerEnd ? pixelOffset : reader.Position() + (declared - read) * entry;
  // The reader only moves forward: an offset that falls inside the palette just read skips
  // nothing, and the pixels are taken from the current position.
  if (start > reader.Position() && !reader.Skip(start - reader.Position())) return false;
  return true;
}

void DecodeRow(const Header& h, const uint8_t* src, uint32_t* dst) {
  const int w = h.width;
  switch (h.bits) {
    case 1:
      // The leftmost pixel is the top bit: x = 10 takes byte 1 shifted right by 5.
      for (int x = 0; x < w; ++x) dst[x] = h.palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
      break;
    case 4:
      for (int x = 0; x < w; ++x) dst[x] = h.palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
      break;
    case 8:
      for (int x = 0; x < w; ++x) dst[x] = h.palette[src[x]];
      break;
    case 24:
      for (int x = 0; x < w; ++x, src += 3) {
        dst[x] = static_cast<uint32_t>(src[2]) << 16 | static_cast<uint32_t>(src[1]) << 8 | src[0];
      }
      break;
    default: {
      // Plain 32-bit pixels are already in the output layout and only lose their top byte.
      const bool masked = h.bits == 16 || h.compression != kRgb;
      for (int x = 0; x < w; ++x) {
        const uint32_t p = h.bits == 16 ? U16(src + 2 * x) : U32(src + 4 * x);
        if (!masked) {
          dst[x] = p & 0x00ffffffu;
          continue;
        }
        uint32_t r = h.red.Get(p), g = h.green.Get(p), b = h.blue.Get(p);
        if (h.hasAlpha) {
          const uint32_t a = h.alpha.Get(p);
          // Blends over black with rounding: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
          r = (r * a + 127) / 255;
          g = (g * a + 127) / 255;
          b = (b * a + 127) / 255;
        }
        dst[x] = r << 16 | g << 8 | b;
      }
    }
  }
}

bool DecodeRaw(ByteReader& reader, const Header& h, RowResampler& out, const std::atomic<bool>* cancel) {
  // Rows are padded to four bytes: 10 pixels at 24 bits hold 30 bytes and take 32.
  const size_t stride = ((static_cast<size_t>(h.width) * static_cast<size_t>(h.bits) + 31) / 32) * 4;
  std::vector<uint8_t> raw(stride);
  std::vector<uint32_t> row(static_cast<size_t>(h.width));
  for (int y = 0; y < h.height; ++y) {
    if (Cancelled(cancel)) return false;
    // A short row is dropped and ends the picture, but the result is still true; false is kept for
    // a cancel.
    if (!ReadExact(reader, raw.data(), stride)) break;
    DecodeRow(h, raw.data(), row.data());
    out.PushRow(row.data());
  }
  return true;
}

// Rows in file order (bottom-up unless the height says otherwise). Pixels
// that no code reaches are black.
bool DecodeRle(ByteReader& reader, const Header& h, RowResampler& out, const std::atomic<bool>* cancel) {
  const bool four = h.compression == kRle4;
  std::vector<uint32_t> row(static_cast<size_t>(h.width), 0);
  int x = 0;
  const auto put = [&](uint32_t colour) {
    if (x < h.width) row[static_cast<size_t>(x)] = colour;
    ++x;
  };
  // The buffer is cleared for the next row, so that pixels a delta or an early row end skips come
  // out black.
  const auto endRow = [&] {
    out.PushRow(row.data());
    std::fill(row.begin(), row.end(), 0);
    x = 0;
  };
  uint8_t pair[2];
  while (out.RowsPushed() < h.height) {
    if (Cancelled(cancel)) return false;
    if (!ReadExact(reader, pair, 2)) break;
    if (pair[0] > 0) {
      for (int i = 0; i < pair[0]; ++i) {
        // In RLE4 the two halves of the byte alternate: the pair 05 12 draws 1 2 1 2 1.
        const int index = four ? ((i & 1) ? pair[1] & 15 : pair[1] >> 4) : pair[1];
        put(h.palette[static_cast<size_t>(index)]);
      }
      continue;
    }
    if (pair[1] == 0) {
      endRow();
    } else if (pair[1] == 1) {
      break;
    } else if (pair[1] == 2) {
      uint8_t delta[2];
      if (!ReadExact(reader, delta, 2)) break;
      // A delta of 5 right and 2 down at x = 4 ends the current row, pushes one undrawn row and
      // resumes at x = 9 in the next.
      if (delta[1] > 0) {
        const int keep = x + delta[0];
        endRow();
        for (int i = 1; i < delta[1]; ++i) out.PushRow(nullptr);
        x = keep;
      } else {
        x += delta[0];
      }
    } else {
      const int count = pair[1];
      const size_t bytes = four ? (static_cast<size_t>(count) + 1) / 2 : static_cast<size_t>(count);
      uint8_t data[256];
      // Literal runs are padded to an even length: five 4-bit indexes fill 3 bytes and take 4. The
      // longest, 255 bytes, takes 256 and just fits `data`.
      if (!ReadExact(reader, data, (bytes + 1) & ~size_t{1})) break;
      for (int i = 0; i < count; ++i) {
        const int index = four ? ((i & 1) ? data[i / 2] & 15 : data[i / 2] >> 4) : data[i];
        put(h.palette[static_cast<size_t>(index)]);
      }
    }
  }
  // The row in progress holds what the codes drew before the end.
  if (out.RowsPushed() < h.height && x > 0) out.PushRow(row.data());
  return true;
}

}  // namespace

DecodedPicture DecodeBmp(ByteReader& reader, QSize target, const std::atomic<bool>* cancel) {
  Header h;
  if (!ReadHeader(reader, &h)) return {};
  QImage image(target, QImage::Format_RGB32);
  if (image.isNull()) return {};
  // Filled first, so that the part of a truncated picture no row reaches is black.
  image.fill(Qt::black);
  RowResampler out(h.width, h.height, &image, !h.topDown);
  const bool rle = h.compression == kRle8 || h.compression == kRle4;
  if (!(rle ? DecodeRle(reader, h, out, cancel) : DecodeRaw(reader, h, out, cancel))) return {};
  // The resampler works through a pointer to `image`, so it has to finish before the image is
  // moved out.
  out.Finish();
  DecodedPicture picture;
  picture.image = std::move(image);
  return picture;
}

}  // namespace kalivue
