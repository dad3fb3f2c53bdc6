// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/DecodePicture.h"

#include "pictures/ByteInput.h"
#include "pictures/PictureFormat.h"

namespace kalivue {

namespace {

// Larger targets are not a screen: refuse rather than allocate gigabytes.
constexpr int kMaxTargetSide = 32768;
// The side limit alone would let 32768 x 32768 through, over a billion pixels; this one stops at
// 134217728, which 32768 x 4096 just meets.
constexpr long kMaxTargetPixels = 128L * 1024 * 1024;

bool ValidTarget(QSize target) {
  // The sides are checked before the product, which is then at most 2^30 and cannot overflow even
  // a 32-bit long.
  return target.width() > 0 && target.height() > 0 && target.width() <= kMaxTargetSide &&
         target.height() <= kMaxTargetSide && static_cast<long>(target.width()) * target.height() <= kMaxTargetPixels;
}

DecodedPicture Decode(ByteInput& input, const PictureFormat* byExtension, QSize target,
                      const std::atomic<bool>* cancel) {
  if (!ValidTarget(target)) return {};
  const PictureFormat* format = SniffFormat(input.Available());
  // Null for bytes in memory, where an unrecognised start means no picture.
  if (format == nullptr) format = byExtension;
  if (format == nullptr) return {};
  DecodedPicture picture = format->decode(input, target, cancel);
  // A decoder told to stop may return a partly filled picture, so it is dropped here whatever it
  // holds.
  if (Cancelled(cancel)) return {};
  return picture;
}

}  // namespace

DecodedPicture DecodePictureBytes(std::span<const unsigned char> bytes, QSize target, const std::atomic<bool>* cancel) {
  try {
    MemoryInput input(bytes);
    return Decode(input, nullptr, target, cancel);
  } catch (...) {
    return {};
  }
}

DecodedPicture DecodePicture(const std::string& path, QSize target, const std::atomic<bool>* cancel) {
  try {
    std::optional<FileInput> input = FileInput::Open(path);
    if (!input) return {};
    return Decode(*input, FormatOfExtension(path), target, cancel);
  } catch (...) {
    return {};
  }
}

}  // namespace kalivue
