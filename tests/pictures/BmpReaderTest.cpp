// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "PictureFixtures.h"
#include "ReaderTestSupport.h"
#include "pictures/Bmp.h"
#include "pictures/DecodePicture.h"

namespace kalivue {
namespace {

using fixtures::BmpSpec;
using fixtures::MakeBmp;
using testing::ExpectSize;
using testing::RefusalOf;

// Checks ReadBmpSize, which finds a bitmap's size, on files built in memory. Through this wrapper
// ExpectSize checks the size of good files and RefusalOf gives the message of refused ones, or
// "(accepted)". Bad files are mostly made by patching or cutting a good one, so that one thing is
// wrong at a time. The last test runs the same bytes through DecodePictureBytes, to hold the size
// reader and the decoder to the same verdict.
const testing::Reader kRead = [](ByteInput& s) { return ReadBmpSize(s); };

struct ValidBmp {
  const char* name;
  BmpSpec layout;
  int width;
  // Differs from the height in the layout for rows stored top-down: those have a negative height,
  // and -480 must be reported as 480.
  int height;
};

TEST(BmpReader, EveryHeaderDepthAndCompressionGivesItsSize) {
  const ValidBmp cases[] = {
      {"core 24 bits", {.headerSize = 12, .width = 5, .height = 3}, 5, 3},
      {"core 8 bits", {.headerSize = 12, .width = 300, .height = 2, .bits = 8}, 300, 2},
      {"OS/2 2.x short", {.headerSize = 16, .width = 7, .height = 9}, 7, 9},
      {"OS/2 2.x", {.headerSize = 64, .width = 7, .height = 9, .bits = 8}, 7, 9},
      {"info 1 bit", {.width = 33, .height = 5, .bits = 1}, 33, 5},
      {"info 4 bits", {.width = 9, .height = 5, .bits = 4}, 9, 5},
      {"info 8 bits", {.width = 9, .height = 5, .bits = 8}, 9, 5},
      {"info 8 bits, short palette", {.width = 9, .height = 5, .bits = 8, .colorsUsed = 16}, 9, 5},
      {"info 16 bits", {.width = 3, .height = 5, .bits = 16}, 3, 5},
      {"info 24 bits", {.width = 1023, .height = 767}, 1023, 767},
      {"info 32 bits", {.width = 2, .height = 2, .bits = 32}, 2, 2},
      {"top-down", {.width = 640, .height = -480}, 640, 480},
      {"bit fields 16", {.width = 5, .height = 4, .bits = 16, .compression = 3}, 5, 4},
      {"bit fields 32", {.width = 5, .height = 4, .bits = 32, .compression = 3}, 5, 4},
      {"alpha bit fields", {.width = 5, .height = 4, .bits = 32, .compression = 6}, 5, 4},
      {"RLE8", {.width = 600, .height = 4, .bits = 8, .compression = 1}, 600, 4},
      {"RLE4", {.width = 21, .height = 4, .bits = 4, .compression = 2}, 21, 4},
      {"info v3 masks", {.headerSize = 56, .width = 6, .height = 6, .bits = 32, .compression = 3}, 6, 6},
      {"v4", {.headerSize = 108, .width = 6, .height = -6, .bits = 32, .compression = 3}, 6, 6},
      {"v5", {.headerSize = 124, .width = 1920, .height = 1080, .bits = 24}, 1920, 1080},
  };
  for (const auto& c : cases) {
    // Names the case in failures reported from inside ExpectSize, which is not given the name.
    SCOPED_TRACE(c.name);
    ExpectSize(kRead, MakeBmp(c.layout), c.width, c.height);
  }
}

// Zero bytes count as an empty picture of 0 x 0, while a single byte is refused as a read error in
// the test further down.
TEST(BmpReader, EmptyFileIsAnEmptyPicture) { ExpectSize(kRead, "", 0, 0); }

TEST(BmpReader, BytesAfterThePixelsAreIgnored) {
  ExpectSize(kRead, MakeBmp({.width = 4, .height = 4}) + "trailing", 4, 4);
}

// An 8-bit bitmap of 16 palette entries whose header then claims 256: the
// pixels follow the 16, so the palette it claims runs into them.
std::string PaletteClaimingMore() {
  std::string bytes = MakeBmp({.width = 8, .height = 8, .bits = 8, .colorsUsed = 16});
  // Offset 46 is the colour count: 14 bytes of file header plus 32 into the info header. The bytes
  // 0 1 0 0 are 256, low byte first, so the claimed palette is 256 * 4 = 1024 bytes, while 16 * 4
  // = 64 were written. The length is given because the text starts with a zero byte, which would
  // end it at once.
  bytes.replace(46, 4, std::string("\0\1\0\0", 4));
  return bytes;
}

TEST(BmpReader, RefusesMalformedFilesWithTheirMessages) {
  // The two messages divide the refusals: this one is for values the reader does not accept, the
  // other for data that ends before what the headers promise.
  const std::string bad = "Image bitmap incorrecte";
  const std::string cut = "Erreur de lecture du flux";
  // With 8 bits it has a colour table, so it can be cut there as well as in the headers and the
  // pixels.
  const std::string good = MakeBmp({.width = 10, .height = 10, .bits = 8});
  // Overwrites bytes in place and keeps the file's length, so a patched case differs in its value
  // alone. The offsets used are those of the format: 14 header size, 18 width, 22 height, 26
  // planes, 28 bits. The file is taken by value, so good stays as it was for the next case.
  auto with = [](std::string bytes, std::size_t at, std::string patch) {
    bytes.replace(at, patch.size(), patch);
    return bytes;
  };
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"wrong signature", "PK" + good.substr(2), bad},
      {"lower-case signature", "bm" + good.substr(2), bad},
      {"unknown header size", with(good, 14, std::string("\x29\0\0\0", 4)), bad},
      {"two planes", with(good, 26, std::string("\x02\0", 2)), bad},
      {"7 bits", with(good, 28, std::string("\x07\0", 2)), bad},
      {"zero width", with(good, 18, std::string(4, '\0')), bad},
      {"zero height", with(good, 22, std::string(4, '\0')), bad},
      {"negative width", with(good, 18, std::string("\xFF\xFF\xFF\xFF", 4)), bad},
      {"RLE8 on 24 bits", MakeBmp({.width = 4, .height = 4, .bits = 24, .compression = 1}), bad},
      {"embedded JPEG", MakeBmp({.width = 4, .height = 4, .bits = 24, .compression = 4}), bad},
      {"one byte", "B", cut},
      {"cut in the file header", good.substr(0, 10), cut},
      {"cut in the info header", good.substr(0, 30), cut},
      {"cut in the colour table", good.substr(0, 14 + 40 + 100), cut},
      {"last pixel byte missing", good.substr(0, good.size() - 1), cut},
      {"palette claims more entries than the file holds", PaletteClaimingMore(), cut},
      {"size claims 65535 x 65535", with(good, 18, std::string("\xFF\xFF\0\0\xFF\xFF\0\0", 8)), cut},
      {"RLE data cut short",
       [] {
         // Built in a lambda called on the spot, because the cut needs the length of the finished
         // file.
         std::string b = MakeBmp({.width = 600, .height = 4, .bits = 8, .compression = 1});
         return b.substr(0, b.size() - 2);
       }(),
       cut},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RefusalOf(kRead, c.bytes), c.message) << c.name;
  }
}

// The page and the page view read a bitmap's headers through one parse: a
// file the page refuses is never drawn, and one it measures is drawn.
TEST(BmpReader, ThePageViewDrawsExactlyWhatThePageMeasures) {
  const struct {
    const char* name;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"info 24 bits", MakeBmp({.width = 8, .height = 8}), true},
      {"OS/2 2.x 8 bits", MakeBmp({.headerSize = 64, .width = 8, .height = 8, .bits = 8}), true},
      {"v5 bit fields", MakeBmp({.headerSize = 124, .width = 8, .height = 8, .bits = 32, .compression = 3}), true},
      {"8 bits, 16 entries", MakeBmp({.width = 8, .height = 8, .bits = 8, .colorsUsed = 16}), true},
      {"header of 41 bytes", MakeBmp({.headerSize = 41, .width = 8, .height = 8}), false},
      {"header of 200 bytes", MakeBmp({.headerSize = 200, .width = 8, .height = 8}), false},
      {"two planes", MakeBmp({.width = 8, .height = 8, .planes = 2}), false},
      // OS/2 2.x gives code 3 to Huffman 1D, not to bit fields.
      {"OS/2 2.x code 3", MakeBmp({.headerSize = 64, .width = 8, .height = 8, .bits = 16, .compression = 3}), false},
      {"palette claims more entries than the file holds", PaletteClaimingMore(), false},
  };
  for (const auto& c : cases) {
    // Checked against the table as well as against the decoder below; if the two were only
    // compared with each other, both could be wrong in the same way.
    EXPECT_EQ(RefusalOf(kRead, c.bytes) == "(accepted)", c.valid) << c.name;
    // The decoder reports refusal by a null image, not by an exception, so null is what an invalid
    // file must give. The target of 4 x 4 is half the bitmap's 8 x 8.
    EXPECT_EQ(DecodePictureBytes(fixtures::AsBytes(c.bytes), QSize(4, 4)).image.isNull(), !c.valid) << c.name;
  }
}

}  // namespace
}  // namespace kalivue
