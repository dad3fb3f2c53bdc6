// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <span>

#include <QSize>

#include "pictures/ByteInput.h"
#include "pictures/DecodedPicture.h"
#include "pictures/Picture.h"

namespace kalivue {

// A JPEG XL code stream or container signature.
bool SniffJxl(std::span<const unsigned char> head);

// The size from the basic information, upright by its orientation. Reads
// only as far as that information. Throws PictureError "Image JPEG XL
// incorrecte" or "Image trop grande (W x H)".
PictureSize ReadJxlSize(ByteInput& input);

// Decodes the first frame whole with libjxl, upright, alpha over black, then
// reduces it to the target; colours to sRGB by the profile of the decoded
// pixels.
DecodedPicture DecodeJxl(ByteInput& input, QSize target, const std::atomic<bool>* cancel);

}  // namespace kalivue
