// SPDX-License-Identifier: GPL-3.0-or-later
// Every file under tests/data/malformed goes through what reads it in the
// program: the header readers and the decoders for pictures (by the folder
// of their kind), the page parser for pages. A file that once made one of
// them crash, hang or misbehave is kept there, so that it never does again;
// the fuzzers also start from these files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PictureFixtures.h"
#include "page/SlidePage.h"
#include "pictures/ByteInput.h"
#include "pictures/ClipFormat.h"
#include "pictures/DecodePicture.h"
#include "pictures/ExifOrientation.h"
#include "pictures/Jpeg.h"
#include "pictures/MeasurePicture.h"
#include "pictures/PictureFormat.h"

namespace kalivue {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const std::string& kind) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(MALFORMED_DIR) / kind))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MalformedFiles, PicturesAreRefusedOrReadAndDecodeToTheTargetOrNothing) {
  int seen = 0;
  for (const PictureFormat& format : PictureFormats()) {
    const std::string kind(format.name);
    ASSERT_TRUE(fs::is_directory(fs::path(MALFORMED_DIR) / kind)) << "no damaged " << kind << " files";
    for (const fs::path& path : FilesIn(kind)) {
      SCOPED_TRACE(path.string());
      ++seen;
      const std::string bytes = Contents(path);
      MemoryInput source(bytes);
      try {
        const PictureSize size = ReadPictureSize(PictureFormatFor(path.string()), source);
        EXPECT_GE(size.width, 0);
        EXPECT_GE(size.height, 0);
      } catch (const PictureError& error) {
        EXPECT_STRNE(error.what(), "");
      }
      const QSize target(1920, 1080);
      const DecodedPicture picture =
          DecodePictureBytes({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, target);
      if (!picture.image.isNull()) {
        EXPECT_EQ(picture.image.size(), target);
      }
      // An animation's next frames too, past its end (a small frame on a
      // canvas of 88 million pixels once took seconds each).
      for (int step = 0; picture.animation && step < 3; ++step) {
        int delay = 0;
        bool wrapped = false;
        const QImage frame = picture.animation->NextFrame(&delay, &wrapped);
        if (!frame.isNull()) {
          EXPECT_EQ(frame.size(), target);
        }
      }
    }
  }
  EXPECT_GT(seen, 0) << "no picture under " << MALFORMED_DIR;
}

// Clips by the row of their folder (clip_NAME): refused with a message, or
// a size and a duration a clip can have.
TEST(MalformedFiles, ClipHeadersAreRefusedOrRead) {
  for (const ClipFormat& format : ClipFormats()) {
    const std::string kind = "clip_" + std::string(format.name);
    if (!fs::is_directory(fs::path(MALFORMED_DIR) / kind)) continue;
    for (const fs::path& path : FilesIn(kind)) {
      SCOPED_TRACE(path.string());
      const std::string bytes = Contents(path);
      MemoryInput source(bytes);
      try {
        const ClipHeader header = format.readHeader(source);
        EXPECT_GT(header.width, 0);
        EXPECT_GT(header.height, 0);
        EXPECT_GE(header.durationMs, -1);
      } catch (const PictureError& error) {
        EXPECT_STRNE(error.what(), "");
      }
    }
  }
}

// A header that claims more pixels than the budget is refused by its size
// reader, with the size it claims, and decodes to nothing.
TEST(MalformedFiles, PictureBombsAreRefusedBeforeAnyPixel) {
  int seen = 0;
  for (const PictureFormat& format : PictureFormats()) {
    for (const fs::path& path : FilesIn(std::string(format.name))) {
      if (!path.filename().string().starts_with("bomb-")) continue;
      SCOPED_TRACE(path.string());
      ++seen;
      const std::string bytes = Contents(path);
      MemoryInput source(bytes);
      try {
        ReadPictureSize(format, source);
        ADD_FAILURE() << "read";
      } catch (const PictureError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("Image trop grande (")) << error.what();
      }
      EXPECT_TRUE(DecodePictureBytes(fixtures::AsBytes(bytes), QSize(640, 480)).image.isNull());
    }
  }
  EXPECT_GE(seen, 5);
}

// A damaged EXIF segment never stops a photo: it shows as stored.
TEST(MalformedFiles, ExifSegmentsReadAsUprightAndThePhotoStillShows) {
  const std::vector<fs::path> segments = FilesIn("exif");
  ASSERT_FALSE(segments.empty());
  for (const fs::path& path : segments) {
    SCOPED_TRACE(path.string());
    const std::string exif = Contents(path);
    EXPECT_EQ(ReadExifOrientation(fixtures::AsBytes(exif)), Orientation::Upright);
    const std::string jpeg = fixtures::MakeJpeg({.width = 40, .height = 20, .exif = exif});
    MemoryInput source(jpeg);
    const PictureSize size = ReadJpegSize(source);
    EXPECT_EQ(size.width, 40);
    EXPECT_EQ(size.height, 20);
    EXPECT_EQ(DecodePictureBytes(fixtures::AsBytes(jpeg), QSize(40, 20)).image.size(), QSize(40, 20));
  }
}

TEST(MalformedFiles, PagesParseToAPictureWithASourceOrToNone) {
  const std::vector<fs::path> pages = FilesIn("page");
  ASSERT_FALSE(pages.empty());
  for (const fs::path& path : pages) {
    SCOPED_TRACE(path.string());
    const SlidePage page = ParseSlidePage(Contents(path));
    if (page.hasPicture) {
      EXPECT_FALSE(page.source.empty());
    }
  }
}

}  // namespace
}  // namespace kalivue
