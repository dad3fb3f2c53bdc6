// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <span>

#include <QSize>

#include "pictures/ByteInput.h"
#include "pictures/DecodedPicture.h"
#include "pictures/Picture.h"

namespace kalivue {

// An ISO media file ("ftyp") naming an AVIF brand (avif, avis) or a HEIF one
// (heic, heix, heim, heis, hevc, hevx, mif1, msf1) among its brands.
bool SniffAvif(std::span<const unsigned char> head);
bool SniffHeif(std::span<const unsigned char> head);

// The primary picture's size with the container's rotation applied, read
// by libheif, which seeks to the boxes it needs. Throws PictureError "Image HEIF
// incorrecte" (or "Image AVIF incorrecte"), "Image trop grande (W x H)" (for
// a grid or an overlay, the canvas it is drawn on) or "Fichier image trop
// volumineux".
PictureSize ReadHeifSize(ByteInput& input);
PictureSize ReadAvifSize(ByteInput& input);

// Decodes the primary picture whole with libheif, rotation and mirror
// applied, alpha over black, then reduces it to the target; colours to sRGB
// by its ICC profile or its nclx description. An AVIF sequence shows the
// picture its file names as primary.
DecodedPicture DecodeHeif(ByteInput& input, QSize target, const std::atomic<bool>* cancel);

}  // namespace kalivue
