// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PictureFixtures.h"
#include "pictures/PictureFormat.h"
#include "pictures/PictureLimits.h"

namespace kalivue {
namespace {

TEST(PictureFormat, TheFirstBytesAndTheExtensionNameTheSameFormats) {
  // The length is given because the text starts with NUL bytes. The literal is split since an f
  // directly after \x18 would be read as another hex digit. The box size 0x18 is 24: these 8
  // bytes, a brand, a version and two more brands.
  const std::string ftyp = std::string(
      "\0\0\0\x18"
      "ftyp",
      8);
  // Each row is tested twice, once by its bytes and once by its path, and both must name the same
  // format. Heads with a NUL in them need an explicit length, or the string would end there. A dot
  // in a folder name, as in /p.jpg/a, gives no extension.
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
  // The order is part of the check: the mask follows the format table, and within a format the
  // order of its extensions.
  EXPECT_EQ(PictureMask(),
            "*.bmp;*.gif;*.jpg;*.jpeg;*.jpe;*.jfif;*.png;*.webp;*.avif;*.heic;*.heif;*.hif;*.jxl;*.tif;*.tiff");
  try {
    PictureFormatFor("/p/a.pcx");
    ADD_FAILURE() << "no error";
  } catch (const PictureError& error) {
    EXPECT_STREQ(error.what(), "Extension de fichier graphique inconnue (.pcx)");
  }
}

// `size` bytes: `head`, then zeros, made as they are read.
class LongInput final : public ByteInput {
 public:
  // Keeps only a view of the head, so the text passed in must outlive the input.
  LongInput(std::string_view head, std::size_t size) : head_(head), left_(size) {}

  std::span<const unsigned char> Available() override {
    // One block of 1 MiB is handed out again and again, so an input of any claimed size needs no
    // more memory than that.
    static const std::vector<unsigned char> zeros(1 << 20, 0);
    if (read_ < head_.size()) {
      // The smaller of the two lengths also covers a total size shorter than the head.
      return {reinterpret_cast<const unsigned char*>(head_.data()) + read_, std::min(head_.size() - read_, left_)};
    }
    return {zeros.data(), std::min(zeros.size(), left_)};
  }
  // A caller may consume no more than Available gave it; beyond that left_, being unsigned, would
  // wrap round to a huge size.
  void Consume(std::size_t n) override {
    read_ += n;
    left_ -= n;
  }

 private:
  std::string_view head_;
  std::size_t left_;
  std::size_t read_ = 0;
};

// GIF's decoder holds the whole file, as others do: like theirs, a file past
// the cap is refused, as a named failure, before memory runs out (a sparse
// file can claim terabytes).
TEST(PictureFormat, AGifBeyondTheCapIsRefused) {
  // One byte over the limit, the smallest size that must be refused.
  LongInput input("GIF89a", kWholeFileCap + 1);
  EXPECT_THROW(FormatNamed("gif")->decode(input, QSize(8, 8), nullptr), PictureError);
}

}  // namespace
}  // namespace kalivue
