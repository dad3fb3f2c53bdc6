// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

#include "pictures/Picture.h"

namespace kalivue {

// How a camera stored a picture, as EXIF's Orientation tag says: 1 upright,
// 2 mirrored left to right, 3 turned half round, 4 mirrored top to bottom,
// 5 mirrored along the main diagonal, 6 turned a quarter clockwise to be
// upright, 7 mirrored along the other diagonal, 8 turned a quarter
// anticlockwise to be upright.
enum class Orientation {
  Upright = 1,
  Mirrored,
  HalfTurn,
  Flipped,
  Transposed,
  QuarterClockwise,
  Transversed,
  QuarterAnticlockwise
};

// Whether an APP1 payload is EXIF's (it starts "Exif\0\0"; XMP's do not).
bool IsExifSegment(std::span<const unsigned char> app1);

// The Orientation tag of IFD0 in the payload of an APP1 segment (from
// "Exif\0\0" on), stored as any integer type (SHORT as EXIF says, or BYTE,
// LONG and the signed ones, as some writers do) of count 1. Anything it
// cannot read, a value outside 1 to 8 or no tag at all means Upright: a
// damaged segment never keeps a photo from showing.
Orientation ReadExifOrientation(std::span<const unsigned char> app1);

// The same over EXIF data without the "Exif\0\0" name: a TIFF header and
// its IFD0 (PNG's eXIf chunk).
Orientation ReadTiffOrientation(std::span<const unsigned char> tiff);

// EXIF data with or without the name, as WebP writers differ.
Orientation ReadExifData(std::span<const unsigned char> exif);

// EXIF's DateTimeOriginal (the Exif IFD's tag 0x9003, "YYYY:MM:DD HH:MM:SS")
// in the same payload: the day the photo was taken. Anything damaged, a
// date that is not one, or no tag means not known.
DateTaken ReadExifDateTaken(std::span<const unsigned char> app1);
// The same without the name, and with or without it.
DateTaken ReadTiffDateTaken(std::span<const unsigned char> tiff);
DateTaken ReadExifDataDate(std::span<const unsigned char> exif);

// Orientations 5 to 8 exchange the stored width and height.
inline bool SwapsSides(Orientation orientation) { return static_cast<int>(orientation) >= 5; }

}  // namespace kalivue
