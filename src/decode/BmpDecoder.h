#pragma once

#include <atomic>

#include <QSize>

#include "decode/ByteReader.h"
#include "decode/Decoder.h"

namespace kalivue {

// Decodes a Windows or OS/2 bitmap row by row, straight into the target
// size: core (12-byte), OS/2 2.x and info/v4/v5 headers; bottom-up and
// top-down; 1, 4 and 8 bits with a palette, 16 (555 or bit fields), 24 and
// 32 bits (opaque unless an alpha mask is given, then over black); RLE8 and
// RLE4 with deltas (skipped pixels are black). A file cut short keeps the
// rows that decoded. Pictures wider or taller than kBmpMaxSide are refused
// (null image): their rows alone would not fit in bounded scratch. Any
// thread.
DecodedPicture DecodeBmp(ByteReader& reader, QSize target, const std::atomic<bool>* cancel);

constexpr int kBmpMaxSide = 1 << 18;

}  // namespace kalivue
