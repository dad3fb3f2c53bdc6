// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QImage>

#include "pictures/ByteInput.h"

namespace kalivue {

// The most pixels a picture may have: 2^27, about 134 million. A 100 MP
// camera photo (11648 x 8736) fits with room; a picture decoded whole at
// this size takes 512 MiB as 8-bit RGBA, the most one picture may cost. The
// header of a "bomb" claims far more than it holds; it is refused before
// any pixel buffer is made.
constexpr std::int64_t kPixelBudget = std::int64_t{1} << 27;

// The most bytes read into memory for a library that wants the whole file
// (HEIF, AVIF, WebP, JPEG XL, TIFF): an uncompressed 100 MP TIFF holds 300 MB.
constexpr std::size_t kWholeFileCap = 384u * 1024 * 1024;

// Throws PictureError "Image trop grande (W x H)" beyond the budget, and
// "Image de taille nulle" for no pixels at all.
void CheckPixelBudget(std::int64_t width, std::int64_t height);

// Everything left in `input`; throws PictureError "Fichier image trop
// volumineux" past kWholeFileCap.
std::vector<unsigned char> ReadWholeFile(ByteInput& input);

// A black opaque RGB32 image, the canvas every decoder draws into; null when
// it cannot be had.
QImage BlackImage(int width, int height);

// A straight-alpha pixel laid over black, as 0xffRRGGBB.
inline std::uint32_t OverBlack(unsigned r, unsigned g, unsigned b, unsigned a) {
  if (a == 255) return 0xff000000u | r << 16 | g << 8 | b;
  const auto scale = [a](unsigned c) { return (c * a + 127) / 255; };
  return 0xff000000u | scale(r) << 16 | scale(g) << 8 | scale(b);
}

}  // namespace kalivue
