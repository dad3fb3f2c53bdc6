// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include <QSize>

#include "pictures/ByteInput.h"
#include "pictures/DecodedPicture.h"
#include "pictures/Picture.h"

namespace kalivue {

enum BmpCompression : std::uint32_t {
  kBmpRgb = 0,
  kBmpRle8 = 1,
  kBmpRle4 = 2,
  kBmpBitFields = 3,
  kBmpAlphaBitFields = 6
};

// What a Windows or OS/2 bitmap's headers say: the one reading of them that
// the page and the page view share, so both agree on what a bitmap is.
struct BmpHeader {
  int width = 0;
  int height = 0;  // rows; topDown tells their order
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = kBmpRgb;
  std::uint32_t dataSize = 0;  // the header's count of pixel bytes (RLE data)
  // Red, green, blue and alpha masks of bit fields; zero otherwise.
  std::array<std::uint32_t, 4> masks{};
  // The colour table: entries as the header counts them (all 2^bits when it
  // says 0), each of 3 bytes (core header) or 4.
  std::uint64_t tableEntries = 0;
  std::uint64_t entrySize = 4;
  std::uint64_t tableStart = 0;  // file offset just past the headers and masks
  // Where the pixels start: the file header's offset, or right after the
  // colour table when that offset points into the headers (writers that
  // count the table differently still point past it).
  std::uint64_t pixelStart = 0;

  bool Rle() const { return compression == kBmpRle8 || compression == kBmpRle4; }
  // The entries the pixels can name: a longer table is passed over.
  std::uint64_t PaletteEntries() const { return bits <= 8 ? std::min(tableEntries, std::uint64_t{1} << bits) : 0; }
};

enum class BmpFault { kNone, kEmpty, kCutShort, kMalformed };

// Reads the file header, the info header (core, OS/2 2.x, info with or
// without masks, v4, v5) and the masks that follow an info header, and
// stops at the colour table. kEmpty for no bytes at all; kCutShort too when
// the palette the pixels use runs into the pixel data (the file does not
// hold as many entries as the header claims).
BmpFault ParseBmpHeader(ByteInput& input, BmpHeader* header);

// The size by ParseBmpHeader, making sure the colour table and the pixel
// data are all there (passing over them without reading), so a file cut
// short is refused. 0 bytes give 0 x 0. Throws PictureError
// "Image bitmap incorrecte" or "Erreur de lecture du flux".
PictureSize ReadBmpSize(ByteInput& input);

// Decodes a bitmap row by row, straight into the target size: bottom-up and
// top-down; 1, 4 and 8 bits with a palette, 16 (555 or bit fields), 24 and
// 32 bits (opaque unless an alpha mask is given, then over black); RLE8 and
// RLE4 with deltas (skipped pixels are black). A file cut short keeps the
// rows that decoded. Pictures wider or taller than kBmpMaxSide are refused
// (null image): their rows alone would not fit in bounded scratch. Any
// thread.
DecodedPicture DecodeBmp(ByteInput& input, QSize target, const std::atomic<bool>* cancel);

constexpr int kBmpMaxSide = 1 << 18;

}  // namespace kalivue
