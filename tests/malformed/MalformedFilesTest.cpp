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

#include "page/SlidePage.h"
#include "pictures/ByteInput.h"
#include "pictures/DecodePicture.h"
#include "pictures/MeasurePicture.h"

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
  for (const std::string kind : {"bmp", "gif", "jpeg"}) {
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
    }
  }
  EXPECT_GT(seen, 0) << "no picture under " << MALFORMED_DIR;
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
