#pragma once

#include <string>
#include <string_view>

#include "pictures/ByteSource.h"
#include "pictures/PictureHolder.h"

namespace kalivue {

// Header readers: each gives a picture's width and height without decoding
// pixels, and throws PictureError with the user's message when it refuses.

// Reads the file header and the info header (core, OS/2, info, v4, v5) and
// makes sure the colour table and the pixel data are all there (passing over
// them without reading), so a file cut short is refused. 0 bytes give 0 x 0.
PictureSize ReadBmpSize(ByteSource& source);

// The logical screen size; walks every block to the trailer.
PictureSize ReadGifSize(ByteSource& source);

// The frame header's size; reads the markers up to the first scan only.
// 0 bytes give 0 x 0.
PictureSize ReadJpegSize(ByteSource& source);

enum class PictureKind { Bmp, Gif, Jpeg };

// The text after the last "." past the last "/", without the dot; empty
// when the name has no dot.
std::string_view PictureExtension(std::string_view path);

// The reader for a path's extension (case-insensitive). Throws
// PictureError for an extension no reader takes.
PictureKind PictureKindFor(std::string_view path);

PictureSize ReadPictureSize(PictureKind kind, ByteSource& source);

// Opens a picture for reading, refusing anything but a regular file without
// blocking on it (a FIFO named x.jpg must not hang the show).
// Throws PictureError "Impossible d'ouvrir le fichier <path>".
FileSource OpenPictureFile(const std::string& path);

}  // namespace kalivue
