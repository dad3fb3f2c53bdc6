// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a few valid inputs of each kind into CORPUS/<target>/ so the
// fuzzers start from real structure.
#include <filesystem>
#include <iostream>
#include <string>

#include "PictureFixtures.h"
#include "page/PageWriter.h"

namespace fs = std::filesystem;
using namespace kalivue;
using namespace kalivue::fixtures;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_make_seeds CORPUS_DIR\n";
    return 2;
  }
  const fs::path root = argv[1];
  // Directories that already exist are no error, so the tool can run again over an old corpus.
  for (const char* name : {"bmp", "gif", "jpeg", "exif", "gif_lzw", "page"}) fs::create_directories(root / name);

  WriteFile(root / "bmp/core", MakeBmp({.headerSize = 12, .width = 3, .height = 2}));
  WriteFile(root / "bmp/info8", MakeBmp({.width = 5, .height = 3, .bits = 8, .colorsUsed = 4}));
  // Compression 1 is run-length coding of 8-bit pixels and 2 that of 4-bit ones, so bits and
  // compression must change together.
  WriteFile(root / "bmp/rle8", MakeBmp({.width = 7, .height = 2, .bits = 8, .compression = 1}));
  WriteFile(root / "bmp/rle4", MakeBmp({.width = 7, .height = 2, .bits = 4, .compression = 2}));
  // A negative height means the rows are stored top down; compression 3 means that channel masks
  // describe the pixels.
  WriteFile(root / "bmp/v5", MakeBmp({.headerSize = 124, .width = 2, .height = -2, .bits = 32, .compression = 3}));
  WriteFile(root / "gif/plain", MakeGif({.screenWidth = 4, .screenHeight = 3}));
  WriteFile(root / "gif/animated", MakeGif({.screenWidth = 6, .screenHeight = 6, .frames = 2, .extensions = true}));
  WriteFile(root / "gif/local", MakeGif({.screenWidth = 3, .screenHeight = 3, .localColorMap = true, .gif87 = true}));
  // Index 300 does not fit in 8 bits and lies past the four colours, so this picture needs the
  // wide codes. Pixel (0, 0) gets 300, while (1, 1) gets 2.
  const std::string wide = MakeWideCodeGif(9, 7, 11, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
                                           [](int x, int y) { return (x * y) % 5 == 0 ? 300 : (x + y) % 4; });
  WriteFile(root / "gif/wide-code", wide);
  // The sub-blocks follow the 13-byte header, 4 palette entries, the image
  // descriptor and the code size; gif_lzw reads 9 + 2 as the code size.
  WriteFile(root / "gif_lzw/wide-code", "\x02" + wide.substr(13 + 12 + 10 + 1));
  WriteFile(root / "jpeg/baseline", MakeJpeg({.width = 8, .height = 8}));
  // Orientation 6 is a quarter turn: stored 8 by 16, the picture stands upright as 16 by 8.
  WriteFile(root / "jpeg/oriented", MakeJpeg({.width = 8, .height = 16, .exif = MakeExif({.value = 6})}));
  WriteFile(root / "exif/intel", MakeExif({.value = 6}));
  WriteFile(root / "exif/motorola", MakeExif({.bigEndian = true, .value = 8}));
  WriteFile(root / "exif/dated", MakeExif({.bigEndian = true, .dateTaken = "2023:07:14 18:30:05"}));
  WriteFile(root / "jpeg/grey-progressive",
            MakeJpeg({.width = 9, .height = 3, .colours = fixtures::JpegColours::kGrey, .progressive = true}));

  // The remote's requests: a flag byte (1: a good Host, 2: a good token),
  // the method, the path, headers up to an empty line, the body.
  fs::create_directories(root / "remote_request");
  // A hex escape swallows every hex digit after it. The flag byte ends here only because G is not
  // one; a method starting with A to F would need a split literal.
  WriteFile(root / "remote_request/state", "\x03GET\n/api/state\n\n");
  // The path is the UTF-8 name of a folder that the remote fuzzer creates in its own tree.
  WriteFile(root / "remote_request/folder", "\x03PUT\n/api/folder\n\n{\"path\": \"2024/No\xc3\xabl\"}");
  WriteFile(root / "remote_request/choice", "\x03PUT\n/api/choices/delay\n\n{\"value\": \"10\"}");
  // Flag 1 leaves the token out, since pairing is one of the calls answered without it.
  WriteFile(root / "remote_request/pair",
            "\x01POST\n/api/pair\norigin: http://localhost:8080\n\n{\"code\": \"ABCD2345\"}");
  // Flag 4 sets neither bit, so the Host comes from the request's own header line.
  WriteFile(root / "remote_request/page", "\x04GET\n/?pair=ABCD2345\nhost: [::1]:8080\n\n");

  // The name holds both a bare quote and a ready-made entity, so the escaping has to keep the two
  // apart.
  const std::string picture = (root / "page/seed picture \"&quot;\".bmp").string();
  WriteFile(picture, MakeBmp({.width = 2000, .height = 1000}));
  PictureHolder holder;
  PageWriter black(
      holder, (root / "page/black").string(),
      [] {
        return ScreenSize{1024, 768};
      },
      [] { return false; });
  black.WritePage("", true);
  PageWriter slide(
      holder, (root / "page/slide").string(),
      [] {
        return ScreenSize{1024, 768};
      },
      [] { return false; });
  slide.WritePage(picture, true);
  // The picture goes once the slide page is written, or it would stay in the corpus as a page
  // seed.
  fs::remove(picture);
  return 0;
}
