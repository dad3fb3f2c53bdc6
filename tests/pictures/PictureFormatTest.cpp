// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "PictureFixtures.h"
#include "pictures/PictureFormat.h"

namespace kalivue {
namespace {

TEST(PictureFormat, TheFirstBytesAndTheExtensionNameTheSameFormats) {
  const std::string ftyp = std::string(
      "\0\0\0\x18"
      "ftyp",
      8);
  const struct {
    std::string head;
    std::string path;
    const char* format;  // null for none
  } cases[] = {
      {"BM6\0", "/p/a.bmp", "bmp"},
      {"GIF89a", "/p/a.GIF", "gif"},
      {"GIF87a", "/p/a.gif", "gif"},
      {"\xFF\xD8\xFF", "/p/a.jpg", "jpeg"},
      {"\xFF\xD8", "/p/a.JPEG", "jpeg"},
      {"\xFF\xD8\xFF", "/p/a.jpe", "jpeg"},
      {"\xFF\xD8\xFF", "/p/a.JFIF", "jpeg"},
      {"\x89PNG\r\n\x1a\n", "/p/a.png", "png"},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "/p/a.webp", "webp"},
      {ftyp + "heic" + std::string("\0\0\0\0", 4) + "mif1heic", "/p/a.HEIC", "heif"},
      {ftyp + "mif1" + std::string("\0\0\0\0", 4) + "mif1heic", "/p/a.heif", "heif"},
      {ftyp + "msf1" + std::string("\0\0\0\0", 4) + "msf1hevc", "/p/a.hif", "heif"},
      // AVIF files name HEIF's generic brand too: AVIF's own wins.
      {ftyp + "avif" + std::string("\0\0\0\0", 4) + "mif1avif", "/p/a.avif", "avif"},
      {std::string("\xFF\x0A\xFA", 3), "/p/a.jxl", "jxl"},
      {std::string("\0\0\0\x0CJXL \r\n\x87\n", 12), "/p/b.jxl", "jxl"},
      {std::string("II*\0", 4), "/p/a.tif", "tiff"},
      {std::string("MM\0*", 4), "/p/a.TIFF", "tiff"},
      {"B", "/p/a.pcx", nullptr},
      {"GIF7", "/p.jpg/a", nullptr},
      {std::string("RIFF\x10\0\0\0WAVE", 12), "/p/a.", nullptr},
      {ftyp + "isom", "/p/a.mp4", nullptr},
      {"", "/p/jpg", nullptr},
  };
  for (const auto& c : cases) {
    const PictureFormat* sniffed = SniffFormat(fixtures::AsBytes(c.head));
    const PictureFormat* named = FormatOfExtension(c.path);
    EXPECT_EQ(sniffed ? sniffed->name : "none", c.format ? c.format : "none") << c.path;
    EXPECT_EQ(named ? named->name : "none", c.format ? c.format : "none") << c.path;
  }
}

TEST(PictureFormat, TheMaskListsEveryExtensionTheSeedsFirst) {
  EXPECT_EQ(PictureMask(),
            "*.bmp;*.gif;*.jpg;*.jpeg;*.jpe;*.jfif;*.png;*.webp;*.avif;*.heic;*.heif;*.hif;*.jxl;*.tif;*.tiff");
  try {
    PictureFormatFor("/p/a.pcx");
    ADD_FAILURE() << "no error";
  } catch (const PictureError& error) {
    EXPECT_STREQ(error.what(), "Extension de fichier graphique inconnue (.pcx)");
  }
}

}  // namespace
}  // namespace kalivue
