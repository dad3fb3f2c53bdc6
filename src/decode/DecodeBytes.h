#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <QSize>

#include "decode/Decoder.h"

namespace kalivue {

enum class PictureFormat { kUnknown, kJpeg, kGif, kBmp };

// The format by its first bytes: FF D8 JPEG, "GIF8" GIF, "BM" bitmap.
PictureFormat SniffFormat(const uint8_t* head, size_t size);
// The format by the path's extension (case-insensitive).
PictureFormat FormatFromExtension(const std::string& path);

// DecodePicture over bytes in memory (fuzzers, tests). Same contract: never
// throws, any thread; `data` must stay valid during the call only.
DecodedPicture DecodePictureBytes(const uint8_t* data, size_t size, QSize target,
                                  const std::atomic<bool>* cancel = nullptr);

}  // namespace kalivue
