#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PictureFixtures.h"
#include "pictures/PictureFormat.h"

namespace kalivue {
namespace {

TEST(PictureFormat, TheFirstBytesAndTheExtensionNameTheSameFormats) {
  const struct {
    std::string head;
    std::string path;
    std::optional<PictureFormat> format;
  } cases[] = {
      {"BM6\0", "/p/a.bmp", PictureFormat::kBmp},
      {"GIF89a", "/p/a.GIF", PictureFormat::kGif},
      {"GIF87a", "/p/a.gif", PictureFormat::kGif},
      {"\xFF\xD8\xFF", "/p/a.jpg", PictureFormat::kJpeg},
      {"\xFF\xD8", "/p/a.JPEG", PictureFormat::kJpeg},
      {"B", "/p/a.png", std::nullopt},
      {"GIF7", "/p.jpg/a", std::nullopt},
      {"\x89PNG", "/p/a.", std::nullopt},
      {"", "/p/jpg", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SniffFormat(fixtures::AsBytes(c.head)), c.format) << c.path;
    EXPECT_EQ(FormatOfExtension(c.path), c.format) << c.path;
  }
}

}  // namespace
}  // namespace kalivue
