// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace kalivue {

// `out` = `from` and `to` mixed pixel by pixel, `weight` / 256 of `to`
// (0 to 256), for `count` 32-bit pixels 0xAARRGGBB; the result is opaque.
// The cross-fade's frames and the backdrop's enlargement are made of it.
void BlendRow(const std::uint32_t* from, const std::uint32_t* to, std::uint32_t* out, int count, std::uint32_t weight);

}  // namespace kalivue
