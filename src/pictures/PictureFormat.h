// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <span>
#include <string>
#include <string_view>

#include <QSize>

#include "pictures/ByteInput.h"
#include "pictures/DecodedPicture.h"
#include "pictures/Picture.h"

namespace kalivue {

// One picture format: the names its files take, how its bytes start, and its
// two readers. Everything that lists, sizes or decodes pictures reads the one
// table of these rows, so a format is added by one row.
struct PictureFormat {
  // Short lowercase name; also the folder of its damaged files under
  // tests/data/malformed and the suffix of its fuzz targets.
  std::string_view name;
  // Lowercase, without the dot; unused slots are empty.
  std::array<std::string_view, 4> extensions;
  // Whether a file's first bytes (as many as the input has at hand) are this
  // format's.
  bool (*sniff)(std::span<const unsigned char> head);
  // Width and height as the picture is shown (turned upright), without
  // decoding pixels. Throws PictureError with the user's message.
  PictureSize (*uprightSize)(ByteInput& input);
  // Decodes to exactly `target` device pixels, upright, opaque and in sRGB.
  // A damaged picture gives what decoded; nothing at all gives a null image.
  // May throw anything: DecodePicture catches it. Any thread.
  DecodedPicture (*decode)(ByteInput& input, QSize target, const std::atomic<bool>* cancel);
};

// Every format, the seed's three first.
std::span<const PictureFormat> PictureFormats();

// The text after the last "." past the last "/", without the dot; empty
// when the name has no dot.
std::string_view PictureExtension(std::string_view path);

// The format a path's extension names (case-insensitive); null for none.
const PictureFormat* FormatOfExtension(std::string_view path);

// The same for the page, which names the file it refuses: throws
// PictureError "Extension de fichier graphique inconnue (.xxx)".
const PictureFormat& PictureFormatFor(std::string_view path);

// The format a file's first bytes show; null for none.
const PictureFormat* SniffFormat(std::span<const unsigned char> head);

// The format of that name; null for none.
const PictureFormat* FormatNamed(std::string_view name);

// The picture list's mask: "*.bmp;*.gif;*.jpg;..." for every extension.
std::string PictureMask();

}  // namespace kalivue
