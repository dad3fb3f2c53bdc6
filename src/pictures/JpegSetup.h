// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libjpeg set-up shared by the header reader and the decoder.
#include <array>
#include <atomic>
#include <csetjmp>
// jpeglib.h uses FILE and size_t without declaring them: <cstdio> stays in a
// block of its own, before it, where sorting the includes cannot move it.
#include <cstdio>

#include <jpeglib.h>

#include "pictures/ByteInput.h"
#include "pictures/ExifOrientation.h"

namespace kalivue::jpeg {

// libjpeg's default error_exit ends the process; ours jumps back to the
// caller's setjmp on `jump`. Nothing with a destructor may live in the
// frames it jumps over. Warnings are not errors and are not printed; the
// two that say the data stopped short are noted.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  bool dataEnded;  // the entropy-coded data stopped short (a marker or the end of the file)
};

// Feeds libjpeg the input's own chunks without copying them; passes over
// markers it does not need (thumbnails, metadata) by skipping.
struct SourceManager {
  jpeg_source_mgr pub;
  ByteInput* input;
  const std::atomic<bool>* cancel;  // once set, the data ends
  bool ended;                       // the data ran out (or the decode was cancelled)
};

// Points `info` at both managers and creates the decompressor; the caller
// has called setjmp(errors->jump) first and calls jpeg_destroy_decompress
// at the end, on every path.
void Create(jpeg_decompress_struct* info, ErrorManager* errors, SourceManager* source, ByteInput* input,
            const std::atomic<bool>* cancel);

// The first APP1 "Exif" segment met before the first scan, its first
// kExifCap bytes at most (IFD0 comes first in it). Only that much is ever
// kept: other APP1 segments (XMP, a second Exif) and the rest of a long
// one are skipped, so a file made of many segments costs no memory.
constexpr std::size_t kExifCap = 16 * 1024;
struct ExifCapture {
  std::array<unsigned char, kExifCap> bytes;
  std::size_t size;
  bool found;
};

// Makes libjpeg fill `capture` as it reads the header; between Create and
// jpeg_read_header. `capture` lives as long as `info` does.
void CaptureExif(jpeg_decompress_struct* info, ExifCapture* capture);

// The orientation the captured segment names; Upright without one.
Orientation OrientationOf(const ExifCapture& capture);
// The day the captured segment says the photo was taken; not known without one.
DateTaken DateTakenOf(const ExifCapture& capture);

}  // namespace kalivue::jpeg
