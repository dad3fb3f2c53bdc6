// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include <QImage>

#include "PictureFixtures.h"

namespace kalivue::test {

using Bytes = std::string;
using fixtures::AsBytes;
using fixtures::BmpSpec;
using fixtures::GifFrame;
using fixtures::JpegKind;
using fixtures::MakeBmp;
using fixtures::MakeGif;
using fixtures::MakeJpeg;
using fixtures::WriteFile;

// 0xRRGGBB of a pixel of an RGB32 image.
inline std::uint32_t Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffffu; }

// Whether two 0xRRGGBB colours differ by at most `tolerance` in each channel.
inline bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 255), cb = static_cast<int>((b >> shift) & 255);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

}  // namespace kalivue::test
