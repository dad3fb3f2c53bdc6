// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace kalivue {

// Turns a scrambled text back into plain text: each byte loses the code of
// the key letter at the same position (the key repeating), modulo 256.
// Bytes in, bytes out: the result is exactly as long as `data`, and a byte
// that comes out as 0 stays in it. Empty data gives an empty text whatever
// the key; an empty key gives the data back unchanged.
std::string DecodeText(std::string_view key, std::string_view data);

// The scrambling that DecodeText undoes. Only the scramble tool and the tests
// use it: the program itself never scrambles anything.
std::string EncodeText(std::string_view key, std::string_view plain);

}  // namespace kalivue
