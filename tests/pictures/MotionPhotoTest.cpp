// SPDX-License-Identifier: GPL-3.0-or-later
// Stills that carry a clip: a Motion Photo's MP4 after its JPEG, found by
// the XMP in each of the forms phones write it; a Live Photo's clip beside
// its still.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "ClipFixtures.h"
#include "PictureFixtures.h"
#include "TempDir.h"
#include "pictures/MeasurePicture.h"
#include "pictures/MotionPhoto.h"

namespace kalivue {
namespace {

using fixtures::ReadFileBytes;
using fixtures::WriteFileBytes;

// A JPEG with an APP1 XMP packet holding `description` right after its SOI.
std::string JpegWithXmp(const std::string& description) {
  // The explicit length 29 keeps the NUL that ends the XMP signature; without it the literal would
  // stop at 28 characters and the packet would not be recognisable.
  const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                          "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
                          description + "</rdf:RDF></x:xmpmeta>";
  // The segment length counts its own two bytes and is written high byte first: 500 bytes of XMP
  // give 502, stored as 01 F6. Two bytes hold at most 65535, so the description has to stay short.
  const std::size_t length = xmp.size() + 2;
  const std::string jpeg = fixtures::MakeJpeg({.width = 48, .height = 32});
  // The two bytes of the start marker stay in front, then comes the new APP1 segment, then the
  // rest of the JPEG unchanged.
  return jpeg.substr(0, 2) + "\xFF\xE1" + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + xmp +
         jpeg.substr(2);
}

const char* const kNamespaces =
    "xmlns:GCamera=\"http://ns.google.com/photos/1.0/camera/\" "
    "xmlns:Container=\"http://ns.google.com/photos/1.0/container/\" "
    "xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\"";

// Wraps the given item as the second entry of a container directory. The first entry is the still
// itself, with length 0, so a search has to go by the semantic and not simply take the first item.
std::string Directory(const std::string& motionItem) {
  return std::string("<rdf:Description rdf:about=\"\" ") + kNamespaces +
         " GCamera:MotionPhoto=\"1\"><Container:Directory><rdf:Seq>"
         "<rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Mime=\"image/jpeg\" Item:Semantic=\"Primary\" "
         "Item:Length=\"0\" Item:Padding=\"0\"/></rdf:li>"
         "<rdf:li rdf:parseType=\"Resource\">" +
         motionItem + "</rdf:li></rdf:Seq></Container:Directory></rdf:Description>";
}

class MotionPhotos : public ::testing::Test {
 protected:
  // Encodes the clip once for the whole suite, since running ffmpeg for each test would be slow.
  // Without ffmpeg both pointers stay null, and SetUp skips each test before it can dereference
  // them.
  static void SetUpTestSuite() {
    if (!fixtures::HaveFfmpeg()) return;
    dir_ = new testing::TempDir;
    if (!fixtures::MakeClip(*dir_ / "clip.mp4", "-c:v libx264 -pix_fmt yuv420p", 1.5)) ADD_FAILURE();
    clip_ = new std::string(ReadFileBytes(*dir_ / "clip.mp4"));
  }
  // Deleting a null pointer does nothing, so this also holds when the setup returned early.
  static void TearDownTestSuite() {
    delete dir_;
    delete clip_;
    dir_ = nullptr;
    clip_ = nullptr;
  }
  void SetUp() override {
    if (!fixtures::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed: no clips to embed";
  }
  static std::string Path(const std::string& name) { return *dir_ / name; }

  static testing::TempDir* dir_;
  static std::string* clip_;
};
testing::TempDir* MotionPhotos::dir_ = nullptr;
std::string* MotionPhotos::clip_ = nullptr;

TEST_F(MotionPhotos, TheXmpLeadsToTheClipAfterTheJpeg) {
  const std::string n = std::to_string(clip_->size());
  const std::string padded = std::to_string(clip_->size() + 16);
  // Each form must lead to the same clip, counted back from the end of the file. With a JPEG of
  // 2000 bytes, a clip of 50000 and 16 bytes of padding, the file has 52016 bytes: the directory
  // form takes off 16 and 50000, the micro video form takes off its single offset of 50016, and
  // both arrive at 2000.
  const struct {
    const char* form;
    std::string xmp;
    std::string after;  // bytes after the clip
  } cases[] = {
      {"directory, attributes",
       Directory("<Container:Item Item:Mime=\"video/mp4\" Item:Semantic=\"MotionPhoto\" "
                 "Item:Length=\"" +
                 n + "\" Item:Padding=\"0\"/>"),
       ""},
      {"directory, elements",
       Directory("<Container:Item><Item:Mime>video/mp4</Item:Mime><Item:Semantic>MotionPhoto</Item:Semantic>"
                 "<Item:Length>" +
                 n + "</Item:Length></Container:Item>"),
       ""},
      {"directory, padding after the clip",
       Directory("<Container:Item Item:Semantic='MotionPhoto' Item:Length='" + n + "' Item:Padding='16'/>"),
       std::string(16, '\0')},
      {"micro video offset, attribute",
       std::string("<rdf:Description rdf:about=\"\" ") + kNamespaces +
           " GCamera:MicroVideo=\"1\" GCamera:MicroVideoVersion=\"1\" GCamera:MicroVideoOffset=\"" + n +
           "\" GCamera:MicroVideoPresentationTimestampUs=\"0\"/>",
       ""},
      {"micro video offset, element",
       std::string("<rdf:Description rdf:about=\"\" ") + kNamespaces +
           "><GCamera:MicroVideo>1</GCamera:MicroVideo><GCamera:MicroVideoOffset>" + n +
           "</GCamera:MicroVideoOffset></rdf:Description>",
       ""},
      {"micro video offset counting padding",
       std::string("<rdf:Description ") + kNamespaces + " GCamera:MicroVideoOffset=\"" + padded + "\"/>",
       std::string(16, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const std::string jpeg = JpegWithXmp(c.xmp);
    const std::string bytes = jpeg + *clip_ + c.after;
    MemoryInput input(bytes);
    const auto found = LocateMotionPhoto(input);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->offset, jpeg.size());
    // Not an equality, because a micro video offset that counts the padding does not tell where
    // the clip ends, and the length found may include those bytes.
    EXPECT_GE(found->length, clip_->size());
    // The clip was encoded to last 1.5 seconds; the margin of 50 ms leaves room for rounding to
    // whole frames.
    EXPECT_NEAR(MeasureEmbeddedClip(input, *found).durationMs, 1500, 50);

    const std::string path = Path("motion.jpg");
    WriteFileBytes(path, bytes);
    const PictureSize size = MeasurePicture(path);
    EXPECT_EQ(size.width, 48);
    EXPECT_EQ(size.height, 32);
    // The duration is copied from the result itself, so this comparison checks only the kind and
    // the path; the line below checks the duration.
    EXPECT_EQ(size.motion, (SlideMotion{SlideMotion::Kind::MotionPhoto, path, size.motion.durationMs}));
    EXPECT_NEAR(size.motion.durationMs, 1500, 50);
  }
}

TEST_F(MotionPhotos, AnXmpThatLiesFindsNothing) {
  const std::string n = std::to_string(clip_->size());
  const std::string item = "<Container:Item Item:Semantic=\"MotionPhoto\" Item:Length=\"" + n + "\"/>";
  // One thing is wrong in each case. The first keeps a correct length but puts x bytes where the
  // clip belongs, so the length alone must not be believed. The second appends nothing, so
  // counting back the clip's length runs out of file. The cut at 120 bytes leaves a segment whose
  // declared length goes beyond the data.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"garbage where the clip should be", JpegWithXmp(Directory(item)) + std::string(clip_->size(), 'x')},
      {"a length past the start of the file", JpegWithXmp(Directory(item))},
      {"another item's semantic",
       JpegWithXmp(Directory("<Container:Item Item:Semantic=\"Depth\" Item:Length=\"" + n + "\"/>")) + *clip_},
      {"no XMP", fixtures::MakeJpeg({.width = 8, .height = 8}) + *clip_},
      {"no length", JpegWithXmp(Directory("<Container:Item Item:Semantic=\"MotionPhoto\"/>")) + *clip_},
      {"a length that is no number",
       JpegWithXmp(Directory("<Container:Item Item:Semantic=\"MotionPhoto\" Item:Length=\"-5\"/>")) + *clip_},
      {"not a JPEG", "\x89PNG\r\n\x1a\n" + *clip_},
      {"an XMP segment cut short", JpegWithXmp(Directory(item)).substr(0, 120)},
      {"nothing", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryInput input(c.bytes);
    EXPECT_FALSE(LocateMotionPhoto(input).has_value());
  }
  // The JPEG in front of the garbage is sound, so measuring the file must still succeed and merely
  // report no motion.
  const std::string path = Path("lying.jpg");
  WriteFileBytes(path, cases[0].bytes);
  EXPECT_EQ(MeasurePicture(path).motion.kind, SlideMotion::Kind::None);
  // The overload that takes a path answers a file that does not exist with an empty result, not
  // with an exception.
  EXPECT_FALSE(LocateMotionPhoto(Path("missing.jpg")).has_value());
}

TEST_F(MotionPhotos, ALivePhotoStillFindsItsClipBesideIt) {
  // Five stills, each with a different neighbour: a whole clip, a damaged one, a directory under a
  // clip's name, none at all, and a whole clip beside a PNG.
  const std::string still = fixtures::MakeJpeg({.width = 40, .height = 30});
  WriteFileBytes(Path("IMG_1.JPG"), still);
  WriteFileBytes(Path("IMG_1.MOV"), *clip_);
  WriteFileBytes(Path("IMG_2.jpeg"), still);
  WriteFileBytes(Path("IMG_2.mp4"), clip_->substr(0, 100));  // damaged: no duration
  WriteFileBytes(Path("IMG_3.jpg"), still);
  // The name alone would make a pair with IMG_3.jpg, so this shows that the clip must also be a
  // file.
  ASSERT_EQ(mkdir(Path("IMG_3.MOV").c_str(), 0700), 0);  // no file
  WriteFileBytes(Path("IMG_4.jpg"), still);
  WriteFileBytes(Path("IMG_5.png"), "");
  WriteFileBytes(Path("IMG_5.MOV"), *clip_);

  const PictureSize live = MeasurePicture(Path("IMG_1.JPG"));
  EXPECT_EQ(live.width, 40);
  EXPECT_EQ(live.motion.kind, SlideMotion::Kind::LivePhoto);
  EXPECT_EQ(live.motion.clip, Path("IMG_1.MOV"));
  EXPECT_NEAR(live.motion.durationMs, 1500, 50);
  // A clip that cannot be measured still makes a Live Photo; its duration is then -1, which sets
  // it apart from a still without motion.
  EXPECT_EQ(MeasurePicture(Path("IMG_2.jpeg")).motion,
            (SlideMotion{SlideMotion::Kind::LivePhoto, Path("IMG_2.mp4"), -1}));
  EXPECT_EQ(MeasurePicture(Path("IMG_3.jpg")).motion, SlideMotion{});
  EXPECT_EQ(MeasurePicture(Path("IMG_4.jpg")).motion, SlideMotion{});
  // PNG is not among the still types that pair, so the whole clip next to it is not taken.
  EXPECT_EQ(LivePhotoClipOf(Path("IMG_5.png")), "");
  EXPECT_EQ(LivePhotoClipOf(Path("IMG_1.JPG")), Path("IMG_1.MOV"));
}

// The extensions match in any case, but the folder and the name before the last dot must be
// identical: IMG_1.heic goes with IMG_1.mov, but not with img_1.MOV or IMG_12.MOV. In a.b.jpg only
// the jpg counts as the extension, and a still without one has no pair.
TEST(LivePhoto, PairsAreTheSameNameUpToTheExtension) {
  const struct {
    const char* still;
    const char* clip;
    bool pair;
  } cases[] = {
      {"/p/IMG_1.HEIC", "/p/IMG_1.MOV", true},  {"/p/IMG_1.heic", "/p/IMG_1.mov", true},
      {"/p/IMG_1.jpg", "/p/IMG_1.MP4", true},   {"/p/IMG_1.JPEG", "/p/IMG_1.mp4", true},
      {"/p/IMG_1.heif", "/p/IMG_1.Mov", true},  {"/p/IMG_1.HEIC", "/p/img_1.MOV", false},
      {"/p/IMG_1.HEIC", "/q/IMG_1.MOV", false}, {"/p/IMG_1.png", "/p/IMG_1.MOV", false},
      {"/p/IMG_1.HEIC", "/p/IMG_1.mkv", false}, {"/p/IMG_1.HEIC", "/p/IMG_12.MOV", false},
      {"/p/IMG_1", "/p/IMG_1.MOV", false},      {"/p/a.b.jpg", "/p/a.b.mov", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLivePhotoPair(c.still, c.clip), c.pair) << c.still << " " << c.clip;
}

}  // namespace
}  // namespace kalivue
