// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the scrambled form of texts as C++ string_view literals, ready to
// paste into src/about/StoredTexts.cpp, so plain texts never enter the source.
//
//   kalivue_scramble KEY LINE...
//
// An empty argument ("") gives an empty entry.
#include <cstdio>
#include <string>

#include "about/DecodeText.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s KEY LINE...\n", argv[0]);
    return 2;
  }
  const std::string key = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string scrambled = kalivue::EncodeText(key, argv[i]);
    std::string literal = "\"";
    for (const char c : scrambled) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      literal += hex;
    }
    literal += "\"sv,";
    std::printf("    %s\n", literal.c_str());
  }
  return 0;
}
