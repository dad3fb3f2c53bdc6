// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pictures/ByteInput.h"
#include "pictures/Picture.h"

namespace kalivue {

// What a clip's header says, read without decoding a frame.
struct ClipHeader {
  // The size it is shown at: the sample aspect and the container's rotation
  // applied (a phone's portrait clip, stored landscape with a 90-degree tag,
  // is taller than wide here).
  int width = 0;
  int height = 0;
  int rotation = 0;              // degrees clockwise: 0, 90, 180 or 270
  std::int64_t durationMs = -1;  // -1 when the header does not say
};

// One clip container: the names its files take, how its bytes start, and
// its header reader. The picture list, the page and the view read the one
// table of these rows, so a container is added by one row.
struct ClipFormat {
  std::string_view name;                       // "mp4", "matroska", "avi", "mpegts"
  std::array<std::string_view, 4> extensions;  // lowercase, without the dot; unused slots empty
  bool (*sniff)(std::span<const unsigned char> head);
  // Throws PictureError with the user's French message: damaged, no video
  // stream, too large (the pictures' pixel budget).
  ClipHeader (*readHeader)(ByteInput& input);
};

std::span<const ClipFormat> ClipFormats();

// The clip format a path's extension names (case-insensitive); null for none.
const ClipFormat* ClipFormatOfExtension(std::string_view path);
bool IsClipPath(std::string_view path);

// The clip list's mask: "*.mp4;*.m4v;..." for every extension.
std::string ClipMask();

// The header of a clip: its first bytes choose the reader, the extension of
// `path` when they show none. Throws PictureError.
ClipHeader ReadClipHeader(ByteInput& input, std::string_view path);

// The header of the clip at `path`: its first bytes choose the reader, the
// extension when they show none. Throws PictureError.
ClipHeader MeasureClip(const std::string& path);

}  // namespace kalivue
