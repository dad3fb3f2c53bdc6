// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <span>

#include <QSize>

#include "pictures/ByteInput.h"
#include "pictures/DecodedPicture.h"
#include "pictures/Picture.h"

namespace kalivue {

// "RIFF", a length, "WEBP".
bool SniffWebp(std::span<const unsigned char> head);

// The canvas size, upright as the EXIF chunk says. Reads the file whole
// (the EXIF chunk comes after the pixels). Throws PictureError "Image WebP
// incorrecte", "Image trop grande (W x H)" or "Fichier image trop
// volumineux".
PictureSize ReadWebpSize(ByteInput& input);

// Decodes with libwebp: a still picture straight at the target size (the
// library scales while it decodes), an animated one frame by frame through
// its demuxer, each frame reduced to the target. Alpha over black; colours
// to sRGB by the ICCP chunk; turned upright by the EXIF chunk.
DecodedPicture DecodeWebp(ByteInput& input, QSize target, const std::atomic<bool>* cancel);

}  // namespace kalivue
