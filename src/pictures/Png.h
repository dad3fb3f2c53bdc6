// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <span>

#include <QSize>

#include "pictures/ByteInput.h"
#include "pictures/DecodedPicture.h"
#include "pictures/Picture.h"

namespace kalivue {

// The PNG signature.
bool SniffPng(std::span<const unsigned char> head);

// The header's size, upright as an eXIf chunk before the pixels says.
// Reads the chunks up to the first IDAT only. Throws PictureError "Image PNG
// incorrecte" or "Image trop grande (W x H)".
PictureSize ReadPngSize(ByteInput& input);

// Decodes with libpng: rows of any depth, grey or palette, 16 bits, with
// alpha laid over black, streamed into the target size (an interlaced file
// is held whole, within the pixel budget); colours to sRGB by its iCCP, or
// its cHRM and gAMA; turned upright by eXIf. A file cut short keeps the rows
// that decoded. The first frame of an animated PNG is its still picture.
DecodedPicture DecodePng(ByteInput& input, QSize target, const std::atomic<bool>* cancel);

}  // namespace kalivue
