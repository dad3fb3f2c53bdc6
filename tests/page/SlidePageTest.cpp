// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "PageTestSupport.h"
#include "page/PageLines.h"
#include "page/SlidePage.h"

namespace kalivue {
namespace {

using fixtures::MakeBmp;
using fixtures::WriteFile;
using testing::PageRig;

TEST(PicturePathEscaping, OnlyWhatWouldBreakThePageChanges) {
  const struct {
    std::string name;
    std::string written;
  } cases[] = {
      {"a b/été & co #1 <i>.jpg", "a b/été & co #1 <i>.jpg"},
      {"\xE9t\xE9.bmp", "\xE9t\xE9.bmp"},
      {"say \"hi\".jpg", "say &quot;hi&quot;.jpg"},
      {"two\r\nlines.jpg", "two&#13;&#10;lines.jpg"},
      {"&quot;.jpg", "&amp;quot;.jpg"},
      {"&amp;.jpg", "&amp;amp;.jpg"},
      {"&#10;&#13;.jpg", "&amp;#10;&amp;#13;.jpg"},
      {"&#1;&#100;&quo&am.jpg", "&#1;&#100;&quo&am.jpg"},
      {"&&\"", "&&&quot;"},
      {"ends with &", "ends with &"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pagelines::EscapePicturePath(c.name), c.written) << c.name;
    EXPECT_EQ(pagelines::UnescapePicturePath(c.written), c.name) << c.name;
  }
}

TEST(ParseSlidePage, GivesBackExactlyWhatWritePageWrote) {
  const std::string names[] = {
      "plain.bmp",
      "with spaces and été.bmp",
      "latin-1 \xE9t\xE9 \xFF.bmp",
      "& # < > ' ; = %20.bmp",
      "say \"cheese\".bmp",
      "line\nbreak.bmp",
      "carriage\rreturn\r\n.bmp",
      "&quot;&amp;&#10;&#13;.bmp",
      "&amp;amp;quot;.bmp",
      "&\"&\n&\r&.bmp",
      "\"><script>.bmp",
  };
  PageRig rig;
  rig.screen = {1280, 1024};
  for (const auto& name : names) {
    const std::string path = rig.dir / name;
    WriteFile(path, MakeBmp({.width = 2000, .height = 1000}));
    for (bool transition : {false, true}) {
      rig.writer.WritePage(path, transition);
      const SlidePage page = ParseSlidePage(rig.Page());
      EXPECT_TRUE(page.hasPicture) << name;
      EXPECT_EQ(page.source, path);
      EXPECT_EQ(page.transition, transition) << name;
      EXPECT_EQ(page.placement.width, 1280) << name;
      EXPECT_EQ(page.placement.height, 640) << name;
      EXPECT_EQ(page.placement.left, 0) << name;
      EXPECT_EQ(page.placement.top, 192) << name;
    }
  }
}

TEST(ParseSlidePage, NegativeLeftReadsBack) {
  PageRig rig;
  rig.screen = {768, 1024};
  WriteFile(rig.dir / "tall.bmp", MakeBmp({.width = 900, .height = 1000}));
  rig.writer.WritePage(rig.dir / "tall.bmp", false);
  const SlidePage page = ParseSlidePage(rig.Page());
  EXPECT_EQ(page.placement.left, -77);
  EXPECT_EQ(page.placement.width, 922);
}

TEST(ParseSlidePage, PagesWithoutAPictureOrThatDoNotParse) {
  PageRig rig;
  rig.writer.WritePage("", true);
  const std::string black = rig.Page();
  WriteFile(rig.dir / "a.bmp", MakeBmp({.width = 10, .height = 10}));
  rig.writer.WritePage(rig.dir / "a.bmp", true);
  const std::string good = rig.Page();
  const std::size_t img = good.find("<img src=");
  const std::size_t layer = good.find("width:10");
  ASSERT_NE(img, std::string::npos);
  ASSERT_NE(layer, std::string::npos);
  const std::string cases[] = {
      "",
      "not a page at all",
      black,
      good.substr(0, img + 20),                                   // cut inside the picture line
      good.substr(0, good.find("\r\n", layer) + 2),               // layer line without picture line
      testing::Replace(good, "width:10;", "width:ten;"),          // a number that is not one
      testing::Replace(good, "width:10;", "width:99999999999;"),  // out of range
      testing::Replace(good, "width:10;", "width:+10;"),
      testing::Replace(good, "\" width=\"10\" height=\"10\"></div>", "\" width=\"10\">"),
      testing::Replace(good, "<img src=\"", "<img src=\"\" width=\"10\" height=\"10\"></div>\r\n"),
  };
  for (const auto& bytes : cases) {
    EXPECT_FALSE(ParseSlidePage(bytes).hasPicture) << bytes.substr(0, 80);
  }
  EXPECT_TRUE(ParseSlidePage(good).hasPicture);
  EXPECT_TRUE(ParseSlidePage(testing::Replace(good, "\r\n", "\n")).hasPicture);  // bare line feeds too
}

}  // namespace
}  // namespace kalivue
