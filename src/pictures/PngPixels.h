// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kalivue {

// A whole PNG in memory decoded by libpng to straight-alpha pixels
// 0xAARRGGBB, row after row; false when it does not decode at all (rows a
// damaged file did not give stay transparent). Within the pixel budget.
bool ReadPngPixels(std::span<const unsigned char> png, std::vector<std::uint32_t>* pixels, int* width, int* height);

}  // namespace kalivue
