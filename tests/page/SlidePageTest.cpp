// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PageTestSupport.h"
#include "page/PageLines.h"
#include "page/SlidePage.h"

namespace kalivue {
namespace {

using fixtures::MakeBmp;
using fixtures::WriteFile;
using testing::PageRig;

// Checks that ParseSlidePage reads back what PageWriter writes, and refuses pages the writer would
// not have made. The first test covers the escaping of paths alone, the others whole pages for
// pictures, clips and moving photos. They write through a PageRig, parse the page's bytes and
// compare the source, placement and playing marks. For refusals, a good page is cut or changed in
// one place and must then give no picture.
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
    // An ampersand is escaped only where the text would otherwise read as one of the four
    // references the page uses: &quot;, &amp;, &#10; and &#13;. So &#1; stays as it is, while a
    // name holding &quot; is written as &amp;quot; and does not come back as a quote.
    EXPECT_EQ(pagelines::EscapePicturePath(c.name), c.written) << c.name;
    // Going back from the expected text, not from the result above, tests the two directions
    // independently.
    EXPECT_EQ(pagelines::UnescapePicturePath(c.written), c.name) << c.name;
  }
}

TEST(ParseSlidePage, GivesBackExactlyWhatWritePageWrote) {
  // Names that could end the src attribute or the line early, or be taken for references, together
  // with bytes that are not valid UTF-8. What is read back must equal the path byte for byte.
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
      // 2000 x 1000 on 1280 x 1024 is scaled to 1280 x 640, and top is (1024 - 640) / 2 = 192.
      EXPECT_EQ(page.placement.height, 640) << name;
      EXPECT_EQ(page.placement.left, 0) << name;
      EXPECT_EQ(page.placement.top, 192) << name;
    }
  }
}

// What a clip's probe says, as the clip readers fill it in.
ProbedPicture Moving(SlideMotion::Kind kind, const std::string& clip, std::int64_t durationMs) {
  ProbedPicture probed;
  // Scaled to the rig's 1280 x 1024 screen this gives the 1280 x 720 expected below.
  probed.size = PictureSize(1920, 1080);
  probed.size.motion = {kind, clip, durationMs};
  return probed;
}

// A clip's page names it in a video line in place of the picture's; a Live
// Photo's or Motion Photo's only when they move, over their still.
TEST(ParseSlidePage, AClipsPageReadsBackAsWritten) {
  using Kind = SlideMotion::Kind;
  PageRig rig;
  rig.screen = {1280, 1024};
  // The delay decides between looping and holding: a clip of 3000 ms is shorter than 7000 and
  // loops, while one of 7000 or 20000, or of unknown length (-1), plays once and holds the slide.
  ClipChoices choices{.delayMs = 7000};
  // Captured by reference, so the changes made in the loop reach the writer at its next write
  // without another call.
  rig.writer.SetClipChoices([&] { return choices; });
  // No clip or still is created on disk in this test; the size and motion come from the probed
  // picture handed to WritePage.
  const std::string odd = rig.dir / "say \"cheese\" & co &amp; \n.mp4";
  const std::string still = rig.dir / "IMG_1 & \"2\".HEIC";
  // A Live Photo's clip is a file beside its still, so source and poster differ. A Motion Photo's
  // clip is inside the still, and both are the same path.
  const std::string clipOfStill = rig.dir / "IMG_1 & \"2\".MOV";
  const struct {
    const char* what;
    ProbedPicture probed;
    std::string path;
    bool sound;
    LivePhotos livePhotos;
    // What the page says: a clip, its source and poster, muted, loop; and
    // whether the slide lasts as long as it plays.
    bool clip;
    std::string source;
    std::string poster;
    bool muted;
    bool loop;
    // Not part of the page's text, so it is checked through the writer's LastClip.
    bool holds;
  } cases[] = {
      {"short clip", Moving(Kind::Clip, odd, 3000), odd, false, LivePhotos::Still, true, odd, "", true, true, false},
      {"long clip, sound", Moving(Kind::Clip, odd, 20000), odd, true, LivePhotos::Still, true, odd, "", false, false,
       true},
      {"as long as the delay", Moving(Kind::Clip, odd, 7000), odd, false, LivePhotos::Still, true, odd, "", true, false,
       true},
      {"length unknown", Moving(Kind::Clip, odd, -1), odd, false, LivePhotos::Motion, true, odd, "", true, false, true},
      {"live photo, still", Moving(Kind::LivePhoto, clipOfStill, 2500), still, false, LivePhotos::Still, false, still,
       "", false, false, false},
      {"live photo, motion", Moving(Kind::LivePhoto, clipOfStill, 2500), still, true, LivePhotos::Motion, true,
       clipOfStill, still, false, false, false},
      {"motion photo, motion", Moving(Kind::MotionPhoto, still, 2500), still, false, LivePhotos::Motion, true, still,
       still, true, false, false},
      {"picture", Moving(Kind::None, "", -1), still, true, LivePhotos::Motion, false, still, "", false, false, false},
  };
  for (const auto& c : cases) {
    choices.sound = c.sound;
    choices.livePhotos = c.livePhotos;
    rig.writer.WritePage(c.path, true, c.probed);
    const SlidePage page = ParseSlidePage(rig.Page());
    EXPECT_TRUE(page.hasPicture) << c.what;
    EXPECT_EQ(page.clip, c.clip) << c.what;
    EXPECT_EQ(page.source, c.source) << c.what;
    EXPECT_EQ(page.poster, c.poster) << c.what;
    EXPECT_EQ(page.muted, c.muted) << c.what;
    EXPECT_EQ(page.loop, c.loop) << c.what;
    EXPECT_EQ(page.placement.width, 1280) << c.what;
    EXPECT_EQ(page.placement.height, 720) << c.what;
    EXPECT_EQ(page.transition, true) << c.what;
    // LastClip has to follow the page just written: after a still it must say no clip, although
    // the case before may have been one.
    EXPECT_EQ(rig.writer.LastClip().clip, c.clip) << c.what;
    EXPECT_EQ(rig.writer.LastClip().HoldsThePace(), c.holds) << c.what;
  }

  // The line itself, and a page of a still that does not move is a
  // picture's page to the byte.
  choices.sound = false;
  rig.writer.WritePage(rig.dir / "a.mp4", false, Moving(Kind::Clip, rig.dir / "a.mp4", 1000));
  EXPECT_NE(rig.Page().find("\r\n<div align=\"center\"><video src=\"" + rig.dir / "a.mp4" +
                            "\" width=\"1280\" height=\"720\" autoplay muted loop></video></div>\r\n"),
            std::string::npos);
  // The reference page: the same still without motion. The Live Photo set to Still must then give
  // the same bytes, with no trace of its clip.
  rig.writer.WritePage(still, false, Moving(Kind::None, "", -1));
  const std::string picture = rig.Page();
  choices.livePhotos = LivePhotos::Still;
  rig.writer.WritePage(still, false, Moving(Kind::LivePhoto, clipOfStill, 2500));
  EXPECT_EQ(rig.Page(), picture);
  // Without choices given: muted, never looped, Live Photos still.
  PageRig plain;
  plain.writer.WritePage(still, false, Moving(Kind::LivePhoto, clipOfStill, 2500));
  EXPECT_FALSE(ParseSlidePage(plain.Page()).clip);
  // At 10 ms this clip is shorter than any likely delay, yet it must not loop, as no delay was
  // given to compare it with.
  plain.writer.WritePage(odd, false, Moving(Kind::Clip, odd, 10));
  EXPECT_TRUE(ParseSlidePage(plain.Page()).muted);
  EXPECT_FALSE(ParseSlidePage(plain.Page()).loop);
}

TEST(ParseSlidePage, NegativeLeftReadsBack) {
  PageRig rig;
  // A screen taller than wide is what gives a negative left: 922 wide on 768 leaves (768 - 922) /
  // 2 = -77, and the parser must take the minus sign.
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
  // 10 x 10 fits the screen and is not scaled, so the texts width:10 and width="10" can be found
  // and replaced below.
  WriteFile(rig.dir / "a.bmp", MakeBmp({.width = 10, .height = 10}));
  rig.writer.WritePage(rig.dir / "a.bmp", true);
  const std::string good = rig.Page();
  const std::size_t img = good.find("<img src=");
  const std::size_t layer = good.find("width:10");
  ASSERT_NE(img, std::string::npos);
  ASSERT_NE(layer, std::string::npos);
  // Numbers must be plain digits within range: +10 is refused, though the minus of a negative left
  // is read. In the last case an image line with an empty source comes before the real one, and
  // the page as a whole counts as having no picture.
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
  // A video line that is cut, or says more than the writer writes.
  const std::string video =
      "<div align=\"center\"><video src=\"/a.mp4\" width=\"10\" height=\"10\" autoplay muted loop>"
      "</video></div>";
  // The picture line begins with <div align="center">, which is 20 characters, so img - 20 is
  // where that line starts. The video line takes its place up to the line end, which is kept.
  const std::string clipPage = good.substr(0, img - 20) + video + good.substr(good.find("\r\n", img));
  // Shows that the video line is accepted unchanged, so that each refusal below comes from its one
  // change.
  ASSERT_TRUE(ParseSlidePage(clipPage).clip);
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {" autoplay", ""},
           {" loop>", " loop controls>"},
           {"src=\"/a.mp4\"", "src=\"\""},
           {"\" width=", "\" poster=\"\" width="},
           {"</video></div>", "</video>"},
       }) {
    EXPECT_FALSE(ParseSlidePage(testing::Replace(clipPage, from, to)).hasPicture) << to;
  }
  // The page the cases were made from does parse, so the refusals above are not owed to the page
  // itself.
  EXPECT_TRUE(ParseSlidePage(good).hasPicture);
  EXPECT_TRUE(ParseSlidePage(testing::Replace(good, "\r\n", "\n")).hasPicture);  // bare line feeds too
}

}  // namespace
}  // namespace kalivue
