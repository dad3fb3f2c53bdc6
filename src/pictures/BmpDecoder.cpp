// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <bit>
#include <vector>

#include "pictures/Bmp.h"
#include "pictures/Resample.h"

namespace kalivue {

namespace {

// Turns a bitmap file into an image of the target size, one row at a time. ReadHeader fills a
// Header with masks and palette and leaves the input at the first pixel; DecodeRaw or DecodeRle
// then reads the rows in file order and pushes them to a RowResampler, which draws into the image.
// Both return false only when cancelled: input that ends early stops them, and the rows already
// pushed are kept.
uint32_t U16(const uint8_t* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

// Extracts one channel by its mask and widens it to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  // The largest value the channel can hold once shifted down; Get scales by it.
  uint32_t max = 0;

  explicit Channel(uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    max = m >> shift;
    // A mask with holes is read as if it were contiguous up to its top bit.
    max = (max >= 0x80000000u) ? 0xffffffffu : (std::bit_ceil(max + 1) - 1);
  }
  uint32_t Get(uint32_t pixel) const {
    if (mask == 0) return 0;
    // For mask 0x7c00, shift is 10 and max is 31, so a field of 31 gives 255 and one of 16 gives
    // (16 * 255 + 15) / 31 = 132. The sum is done in 64 bits because a wide mask would overflow
    // 32.
    const uint64_t v = (pixel & mask) >> shift;
    return static_cast<uint32_t>((v * 255 + max / 2) / max);
  }
};

// The shared header, and what the decoder makes of it.
struct Header : BmpHeader {
  Channel red, green, blue, alpha;
  bool hasAlpha = false;
  std::vector<uint32_t> palette;
};

// Reads the headers, then the palette (up to 2^bits entries, the rest of a
// longer table passed over), and stops at the first pixel.
bool ReadHeader(ByteInput& input, Header* h) {
  if (ParseBmpHeader(input, h) != BmpFault::kNone) return false;
  if (h->width > kBmpMaxSide || h->height > kBmpMaxSide) return false;
  if (h->compression == kBmpBitFields || h->compression == kBmpAlphaBitFields) {
    h->red = Channel(h->masks[0]);
    h->green = Channel(h->masks[1]);
    h->blue = Channel(h->masks[2]);
    h->alpha = Channel(h->masks[3]);
    h->hasAlpha = h->alpha.mask != 0;
  } else if (h->bits == 16) {
    h->red = Channel(0x7c00);
    h->green = Channel(0x03e0);
    h->blue = Channel(0x001f);
  }
  uint64_t position = h->tableStart;
  if (h->bits <= 8) {
    const uint64_t read = h->PaletteEntries();
    std::vector<uint8_t> raw(static_cast<size_t>(read * h->entrySize));
    if (!input.ReadExactly(raw.data(), raw.size())) return false;
    position += raw.size();
    // The palette has 256 entries whatever the file holds, so an index beyond the table finds
    // black instead of reading past the end.
    h->palette.assign(256, 0);
    for (size_t i = 0; i < read; ++i) {
      const uint8_t* p = &raw[i * h->entrySize];
      h->palette[i] = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
  }
  // Skips whatever lies between the palette and the pixels. With tableStart 54 and 256 entries of
  // 4 bytes the position is 1078; pixels at 1254 mean 176 bytes to pass over.
  return h->pixelStart <= position || input.SkipExactly(h->pixelStart - position);
}

void DecodeRow(const Header& h, const uint8_t* src, uint32_t* dst) {
  const int w = h.width;
  switch (h.bits) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 is bit 5 of the second byte.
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
      // 16 bits go through the channels even without masks in the file, as ReadHeader sets up
      // 5-5-5 for them. Plain 32-bit pixels just drop their top byte.
      const bool masked = h.bits == 16 || h.compression != kBmpRgb;
      for (int x = 0; x < w; ++x) {
        const uint32_t p = h.bits == 16 ? U16(src + 2 * x) : U32(src + 4 * x);
        if (!masked) {
          dst[x] = p & 0x00ffffffu;
          continue;
        }
        uint32_t r = h.red.Get(p), g = h.green.Get(p), b = h.blue.Get(p);
        if (h.hasAlpha) {
          const uint32_t a = h.alpha.Get(p);
          r = (r * a + 127) / 255;
          g = (g * a + 127) / 255;
          b = (b * a + 127) / 255;
        }
        dst[x] = r << 16 | g << 8 | b;
      }
    }
  }
}

bool DecodeRaw(ByteInput& input, const Header& h, RowResampler& out, const std::atomic<bool>* cancel) {
  // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits are 30 bytes, stored as 32.
  const size_t stride = ((static_cast<size_t>(h.width) * static_cast<size_t>(h.bits) + 31) / 32) * 4;
  std::vector<uint8_t> raw(stride);
  std::vector<uint32_t> row(static_cast<size_t>(h.width));
  for (int y = 0; y < h.height; ++y) {
    if (Cancelled(cancel)) return false;
    if (!input.ReadExactly(raw.data(), stride)) break;
    DecodeRow(h, raw.data(), row.data());
    out.PushRow(row.data());
  }
  return true;
}

// Rows in file order (bottom-up unless the height says otherwise). Pixels
// that no code reaches are black.
bool DecodeRle(ByteInput& input, const Header& h, RowResampler& out, const std::atomic<bool>* cancel) {
  const bool four = h.compression == kBmpRle4;
  std::vector<uint32_t> row(static_cast<size_t>(h.width), 0);
  int x = 0;
  const auto put = [&](uint32_t colour) {
    // Pixels past the right edge are counted but not drawn.
    if (x < h.width) row[static_cast<size_t>(x)] = colour;
    ++x;
  };
  const auto endRow = [&] {
    out.PushRow(row.data());
    std::fill(row.begin(), row.end(), 0);
    x = 0;
  };
  uint8_t pair[2];
  while (out.RowsPushed() < h.height) {
    if (Cancelled(cancel)) return false;
    if (!input.ReadExactly(pair, 2)) break;
    if (pair[0] > 0) {
      for (int i = 0; i < pair[0]; ++i) {
        // In RLE4 a run alternates the two halves of its byte: 5 pixels of 0x1A are 1, 10, 1, 10,
        // 1.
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
      if (!input.ReadExactly(delta, 2)) break;
      if (delta[1] > 0) {
        // A move down keeps the column, which endRow sets back to 0. For 3 rows down, endRow
        // pushes the current row, the loop pushes two empty ones, and drawing goes on in the
        // third.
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
      // Literal pixels are padded to an even number of bytes: 5 pixels of RLE4 take 3 bytes, read
      // as 4. The largest count, 255, needs 256 in RLE8, just what `data` holds.
      if (!input.ReadExactly(data, (bytes + 1) & ~size_t{1})) break;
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

DecodedPicture DecodeBmp(ByteInput& input, QSize target, const std::atomic<bool>* cancel) {
  Header h;
  if (!ReadHeader(input, &h)) return {};
  QImage image(target, QImage::Format_RGB32);
  if (image.isNull()) return {};
  // Rows that a short file does not supply stay black.
  image.fill(Qt::black);
  RowResampler out(h.width, h.height, &image, !h.topDown);
  if (!(h.Rle() ? DecodeRle(input, h, out, cancel) : DecodeRaw(input, h, out, cancel))) return {};
  out.Finish();
  DecodedPicture picture;
  picture.image = std::move(image);
  return picture;
}

}  // namespace kalivue
