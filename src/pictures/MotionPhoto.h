// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pictures/ByteInput.h"
#include "pictures/ClipFormat.h"

namespace kalivue {

// Where a Motion Photo's clip lies in its file: an MP4 stored after the
// JPEG's end, found by the XMP's Container:Directory items (its length from
// the end) or the older MicroVideoOffset. The bytes there must start as an
// MP4 does; anything else finds nothing.
struct EmbeddedClip {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Never throws: a JPEG without a clip, or one whose XMP lies, gives none.
std::optional<EmbeddedClip> LocateMotionPhoto(ByteInput& input);
std::optional<EmbeddedClip> LocateMotionPhoto(const std::string& path);

// The header of a located clip, read in place by random access (`input`'s
// walk is left where it was). Throws PictureError.
ClipHeader MeasureEmbeddedClip(ByteInput& input, const EmbeddedClip& clip);

// The Live Photo clip beside a still (IMG_1.HEIC: IMG_1.MOV, .mov, .MP4 or
// .mp4 in the same folder); empty for none, or when `stillPath` is no still
// a Live Photo is made of (.heic, .heif, .jpg, .jpeg).
std::string LivePhotoClipOf(const std::string& stillPath);

// For the picture list: whether `clipName` is the moving half of a Live
// Photo whose still is `stillName` (same folder, same name up to the last
// dot, case aside in the extensions only).
bool IsLivePhotoPair(std::string_view stillName, std::string_view clipName);

}  // namespace kalivue
