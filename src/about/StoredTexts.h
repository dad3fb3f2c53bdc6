// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kalivue {

// The about box's texts, kept only in scrambled form (made with
// tools/scramble); DecodeText with CreditKey turns them back into UTF-8 text.
inline constexpr std::size_t CreditLineCount = 8;

// Nine lowercase ASCII letters, the key of every stored text.
extern const std::string_view CreditKey;

// The memo's eight lines, in order; the second and the sixth are empty.
extern const std::array<std::string_view, CreditLineCount> CreditLines;

// What "Ecrire à l'auteur" hands to the desktop: a URL it can open.
extern const std::string_view ContactTarget;

}  // namespace kalivue
