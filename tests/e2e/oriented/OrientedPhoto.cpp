// SPDX-License-Identifier: GPL-3.0-or-later
// make-oriented-photo FILE ORIENTATION: a 1200 x 800 JPEG of four quadrants
// (red and green on top, blue and yellow below, as stored) with an EXIF
// orientation, as a phone writes a portrait photo.
#include <cstdlib>
#include <iostream>

#include "PictureFixtures.h"

using namespace kalivue::fixtures;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make-oriented-photo FILE ORIENTATION\n";
    return 2;
  }
  const auto orientation = static_cast<std::uint16_t>(std::atoi(argv[2]));
  WriteFile(argv[1], MakeJpeg({.width = 1200,
                               .height = 800,
                               .quality = 95,
                               .colour = [](int x, int y) -> std::uint32_t {
                                 if (y < 400) return x < 600 ? 0xFF0000 : 0x00FF00;
                                 return x < 600 ? 0x0000FF : 0xFFFF00;
                               },
                               .exif = MakeExif({.bigEndian = orientation == 8, .value = orientation})}));
  return 0;
}
