// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

#include <QSize>

#include "pictures/ByteInput.h"
#include "pictures/DecodedPicture.h"
#include "pictures/Picture.h"

namespace kalivue {

// The frame header's size, upright: sides exchanged when the EXIF
// orientation turns the picture a quarter. Reads the markers up to the
// first scan only, passing over the others unread (the EXIF segment is
// read). 0 bytes give 0 x 0. Throws PictureError "Erreur JPEG #NN" with
// libjpeg's message code.
PictureSize ReadJpegSize(ByteInput& input);

// The DCT scale M (decoding at M/8) with the smallest output that still
// covers `target` in both dimensions; 8 when even full size does not.
int PickJpegScale(int width, int height, QSize target);

// Decodes a JPEG at the picked DCT scale and reduces it while it streams
// (the full picture is never held) to `target` turned back to the stored
// orientation, then turns that upright as its EXIF orientation says. A
// file cut short or damaged keeps the rows that decoded before the damage;
// the rest is black.
// Progressive files need libjpeg's whole coefficient buffer; above
// kJpegMemoryCap they fail (null image). Any thread.
DecodedPicture DecodeJpeg(ByteInput& input, QSize target, const std::atomic<bool>* cancel);

constexpr long kJpegMemoryCap = 320L * 1024 * 1024;

}  // namespace kalivue
