// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "pictures/ByteInput.h"
#include "pictures/Picture.h"
#include "pictures/PictureFormat.h"

namespace kalivue {

// A picture's upright width and height by the header reader of `format`,
// without decoding pixels. Throws PictureError with the user's message.
PictureSize ReadPictureSize(const PictureFormat& format, ByteInput& input);

// Opens a picture for reading, refusing anything but a regular file without
// blocking on it (a FIFO named x.jpg must not hang the show).
// Throws PictureError "Impossible d'ouvrir le fichier <path>".
FileInput OpenPictureFile(const std::string& path);

// The size by the reader the path's extension chooses, and the day the
// picture was taken (else the day the file was last modified). Throws
// PictureError.
PictureSize MeasurePicture(const std::string& path);

}  // namespace kalivue
