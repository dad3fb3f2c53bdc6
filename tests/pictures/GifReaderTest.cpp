// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "PictureFixtures.h"
#include "ReaderTestSupport.h"
#include "pictures/Gif.h"

namespace kalivue {
namespace {

using fixtures::GifSpec;
using fixtures::MakeGif;
using testing::ExpectSize;
using testing::RefusalOf;

// Checks the size read from a GIF's byte stream: it is the logical screen's, not a frame's, and it
// is given only when the file is sound up to its trailer. Good files come from MakeGif in several
// layouts; most bad ones are cut or altered copies of one good file, paired with the message their
// refusal must carry. ReadGifSize is wrapped once here so that the shared helpers can run it on
// any bytes.
const testing::Reader kRead = [](ByteInput& s) { return ReadGifSize(s); };

TEST(GifReader, GivesTheLogicalScreenSizeOfEveryKind) {
  const struct {
    const char* name;
    GifSpec layout;
    int width;
    int height;
  } cases[] = {
      {"one frame", {}, 10, 7},
      {"GIF87a", {.gif87 = true}, 10, 7},
      {"animated with comment, loop and delays",
       {.screenWidth = 40, .screenHeight = 30, .frames = 3, .extensions = true},
       40,
       30},
      {"local colour map", {.screenWidth = 12, .screenHeight = 12, .localColorMap = true}, 12, 12},
      {"frame smaller than the screen",
       {.screenWidth = 320, .screenHeight = 200, .frameWidth = 16, .frameHeight = 8},
       320,
       200},
      {"many sub-blocks", {.screenWidth = 300, .screenHeight = 200, .frames = 2, .noise = true}, 300, 200},
      {"screen of 0 x 0", {.screenWidth = 0, .screenHeight = 0, .frameWidth = 4, .frameHeight = 4}, 0, 0},
  };
  for (const auto& c : cases) {
    // The comparison happens inside a shared helper, so the trace is what tells which layout
    // failed.
    SCOPED_TRACE(c.name);
    ExpectSize(kRead, MakeGif(c.layout), c.width, c.height);
  }
}

TEST(GifReader, RefusesMalformedFilesWithTheirMessages) {
  const std::string premature = "Premature end of data";
  const std::string good = MakeGif({.screenWidth = 300, .screenHeight = 200, .extensions = true, .noise = true});
  // The last two cases drop or replace the final byte and mean nothing unless it is the trailer.
  ASSERT_EQ(good.back(), ';');
  // The signature takes 6 bytes and the screen descriptor 7, so a cut at 9 falls inside the
  // descriptor and one at 13 + 100 inside the colour table.
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"0 bytes", "", premature},
      {"signature only", "GIF89a", premature},
      {"wrong signature", "PNG89a" + good.substr(6), "Invalid GIF signature"},
      {"JPEG bytes", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), "Invalid GIF signature"},
      {"cut in the screen descriptor", good.substr(0, 9), premature},
      {"cut in the colour table", good.substr(0, 13 + 100), premature},
      {"cut in the picture data", good.substr(0, good.size() / 2), premature},
      {"no trailer", good.substr(0, good.size() - 1), premature},
      {"unknown block instead of the trailer", good.substr(0, good.size() - 1) + "\x99", "Unknown block type"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RefusalOf(kRead, c.bytes), c.message) << c.name;
  }
}

TEST(GifReader, ReadsToTheTrailerAndNoFurther) {
  const std::string bytes = MakeGif({}) + "after";
  MemoryInput source(bytes);
  ReadGifSize(source);
  // Exactly the 5 bytes of "after" remain: the trailer itself is consumed and nothing behind it is
  // touched.
  EXPECT_EQ(source.Available().size(), 5u);
}

}  // namespace
}  // namespace kalivue
