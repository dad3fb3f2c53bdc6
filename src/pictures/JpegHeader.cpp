// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <memory>
#include <string>

#include "pictures/Jpeg.h"
#include "pictures/JpegSetup.h"

namespace kalivue {

namespace {

// Filled through a pointer into the caller's frame, so what is written survives the longjmp.
// `messageCode` counts only when `ok` is false; the sides are as stored, not yet turned.
struct HeaderResult {
  bool ok = false;
  int messageCode = 0;
  unsigned width = 0;
  unsigned height = 0;
  Orientation orientation = Orientation::Upright;
  DateTaken taken;
};

// Plain C style on purpose: longjmp may land here.
void ReadHeader(ByteInput* input, HeaderResult* result, jpeg::ExifCapture* exif) {
  jpeg_decompress_struct info;
  jpeg::ErrorManager errors;
  jpeg::SourceManager source;
  // Zeroed so that jpeg_destroy_decompress finds a null memory manager, and does nothing, if
  // creation itself fails.
  std::memset(&info, 0, sizeof info);
  std::memset(&source, 0, sizeof source);
  // Set before Create, which can already raise an error.
  if (setjmp(errors.jump) != 0) {
    result->ok = false;
    result->messageCode = errors.pub.msg_code;
    jpeg_destroy_decompress(&info);
    return;
  }
  jpeg::Create(&info, &errors, &source, input, nullptr);
  jpeg::CaptureExif(&info, exif);
  // TRUE makes a stream holding only tables, without an image, an error. ReadApp1 fills `exif`
  // during this call, so orientation and date are read after it.
  jpeg_read_header(&info, TRUE);
  result->ok = true;
  result->width = info.image_width;
  result->height = info.image_height;
  result->orientation = jpeg::OrientationOf(*exif);
  result->taken = jpeg::DateTakenOf(*exif);
  jpeg_destroy_decompress(&info);
}

}  // namespace

PictureSize ReadJpegSize(ByteInput& input) {
  if (input.Available().empty()) return {};
  HeaderResult result;
  // Owned here, outside the frame longjmp leaves, so it is freed on the throw too.
  auto exif = std::make_unique<jpeg::ExifCapture>();
  ReadHeader(&input, &result, exif.get());
  if (!result.ok) throw PictureError("Erreur JPEG #" + std::to_string(result.messageCode));
  // JPEG sides are 16-bit fields, so the casts lose nothing. Stored 4000 x 3000 with a quarter
  // turn returns 3000 x 4000.
  const int width = static_cast<int>(result.width), height = static_cast<int>(result.height);
  // The page describes the picture as it will be seen.
  if (SwapsSides(result.orientation)) return {height, width, result.taken};
  return {width, height, result.taken};
}

}  // namespace kalivue
