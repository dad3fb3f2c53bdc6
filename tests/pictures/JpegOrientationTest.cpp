// SPDX-License-Identifier: GPL-3.0-or-later
// Photos stored sideways or mirrored, with an EXIF orientation: measured and
// decoded as they are to be seen.
#include <gtest/gtest.h>

#include "DecodeTestSupport.h"
#include "pictures/ByteInput.h"
#include "pictures/DecodePicture.h"
#include "pictures/Jpeg.h"

namespace kalivue {
namespace {

using fixtures::MakeExif;
using test::Near;
using test::Rgb;

// Each photo is four coloured quadrants, 64 x 32 as stored, so a turn or a mirroring shows in
// where the colours land, and a quarter turn in swapped sides as well. ReadJpegSize measures it
// and DecodePictureBytes draws it, and the two must agree, because the target of the decode is
// derived from the measured size. The last test edits a photo's segments by hand to settle which
// of several counts, and looks at the size alone.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;

// Stored: red and green on top, blue and yellow below, twice as wide as high.
std::string Quadrants(std::uint16_t orientation, bool bigEndian) {
  return fixtures::MakeJpeg({.width = 64,
                             .height = 32,
                             .quality = 95,
                             .colour =
                                 [](int x, int y) {
                                   const std::uint32_t top[2] = {kRed, kGreen}, bottom[2] = {kBlue, kYellow};
                                   // The row picks the array and the column the entry: (40, 20) is
                                   // in the lower half and on the right, so yellow.
                                   return (y < 16 ? top : bottom)[x < 32 ? 0 : 1];
                                 },
                             .exif = MakeExif({.bigEndian = bigEndian, .value = orientation})});
}

TEST(JpegOrientation, EveryOrientationIsMeasuredAndDecodedUpright) {
  const struct {
    std::uint16_t orientation;
    // Orientation 6, for example, is seen after a quarter turn clockwise: the stored bottom left,
    // blue, comes to the top left and the stored top left, red, to the top right.
    std::uint32_t topLeft, topRight, bottomLeft, bottomRight;  // as seen
  } cases[] = {
      {1, kRed, kGreen, kBlue, kYellow}, {2, kGreen, kRed, kYellow, kBlue}, {3, kYellow, kBlue, kGreen, kRed},
      {4, kBlue, kYellow, kRed, kGreen}, {5, kRed, kBlue, kGreen, kYellow}, {6, kBlue, kRed, kYellow, kGreen},
      {7, kYellow, kGreen, kBlue, kRed}, {8, kGreen, kYellow, kRed, kBlue},
  };
  for (bool bigEndian : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << (bigEndian ? " MM" : " II"));
      const std::string jpeg = Quadrants(c.orientation, bigEndian);
      MemoryInput input(jpeg);
      const PictureSize size = ReadJpegSize(input);
      // Orientations 5 to 8 include a quarter turn or a transposition, so width and height change
      // places.
      const bool sideways = c.orientation >= 5;
      EXPECT_EQ(size.width, sideways ? 32 : 64);
      EXPECT_EQ(size.height, sideways ? 64 : 32);

      // Reduced on the way, as on a screen.
      const QSize target(size.width / 2, size.height / 2);
      const QImage image = DecodePictureBytes(fixtures::AsBytes(jpeg), target).image;
      ASSERT_EQ(image.size(), target);
      // These are the centres of the quadrants, away from the edges where compression and
      // reduction blend colours; a 16 x 32 target is probed at x 4 and 12, y 8 and 24.
      const int left = target.width() / 4, right = target.width() * 3 / 4;
      const int top = target.height() / 4, bottom = target.height() * 3 / 4;
      EXPECT_TRUE(Near(Rgb(image, left, top), c.topLeft, 40)) << std::hex << Rgb(image, left, top);
      EXPECT_TRUE(Near(Rgb(image, right, top), c.topRight, 40)) << std::hex << Rgb(image, right, top);
      EXPECT_TRUE(Near(Rgb(image, left, bottom), c.bottomLeft, 40)) << std::hex << Rgb(image, left, bottom);
      EXPECT_TRUE(Near(Rgb(image, right, bottom), c.bottomRight, 40)) << std::hex << Rgb(image, right, bottom);
    }
  }
}

TEST(JpegOrientation, OnlyTheFirstExifSegmentCountsAndOthersAreSkipped) {
  // XMP first, then the Exif segment, then a second Exif that says otherwise.
  std::string jpeg = Quadrants(6, false);
  const std::size_t app1 = jpeg.find("\xFF\xE1");
  ASSERT_NE(app1, std::string::npos);
  // The length 0x20 counts itself but not the marker: 2 bytes, 28 of name and 2 NULs make 32.
  const std::string xmp = std::string("\xFF\xE1\x00\x20", 4) + "http://ns.adobe.com/xap/1.0/" + std::string(2, '\0');
  const std::string exif3 = MakeExif({.value = 3});
  // Written high byte first, with 2 added for the length field itself.
  const std::string second = std::string("\xFF\xE1", 2) + static_cast<char>((exif3.size() + 2) >> 8) +
                             static_cast<char>((exif3.size() + 2) & 0xFF) + exif3;
  // Marker plus stored length leads to the first byte behind the Exif segment.
  const std::size_t afterExif =
      app1 + 2 + ((static_cast<unsigned char>(jpeg[app1 + 2]) << 8) | static_cast<unsigned char>(jpeg[app1 + 3]));
  // The later position is filled first. Putting the XMP segment in before it would move the Exif
  // segment by 34 bytes and leave afterExif pointing into its middle.
  jpeg.insert(afterExif, second);
  jpeg.insert(app1, xmp);
  MemoryInput input(jpeg);
  const PictureSize size = ReadJpegSize(input);
  // Swapped sides prove that 6 was applied; the second segment's 3, a half turn, would have left
  // 64 x 32.
  EXPECT_EQ(size.width, 32);
  EXPECT_EQ(size.height, 64);
}

}  // namespace
}  // namespace kalivue
