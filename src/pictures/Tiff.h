// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <span>

#include <QSize>

#include "pictures/ByteInput.h"
#include "pictures/DecodedPicture.h"
#include "pictures/Picture.h"

namespace kalivue {

// "II*\0" or "MM\0*" (and BigTIFF's "+").
bool SniffTiff(std::span<const unsigned char> head);

// The first page's size, upright by its Orientation tag, read by libtiff,
// which seeks to its directories (they may be anywhere in the file). Throws
// PictureError "Image TIFF incorrecte", "Image trop grande (W x H)" or
// "Fichier image trop volumineux".
PictureSize ReadTiffSize(ByteInput& input);

// Decodes the first page with libtiff in bands of rows streamed into the
// target size (any photometric, depth or compression libtiff turns into
// RGBA), alpha over black, upright; colours to sRGB by its ICC profile. A
// damaged page keeps the bands that decoded.
DecodedPicture DecodeTiff(ByteInput& input, QSize target, const std::atomic<bool>* cancel);

}  // namespace kalivue
