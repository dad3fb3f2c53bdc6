// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/ExifOrientation.h"

#include <gtest/gtest.h>

#include <string>

#include "PictureFixtures.h"

namespace kalivue {
namespace {

using fixtures::AsBytes;
using fixtures::ExifSpec;
using fixtures::MakeExif;

// Checks that the orientation and the day a picture was taken are read from EXIF data, and that
// damaged data reads as upright or as no date. MakeExif lays out a segment from the few fields a
// test names, and the tests compare what the readers make of it, whole, altered or cut short.
// Offsets count from the segment's start: six bytes of name, then the TIFF header with its byte
// order at 6 and its magic number at 8. Readers that expect no name therefore get the bytes from 6
// on.
TEST(ExifOrientationTest, ReadsEveryValueInBothByteOrders) {
  for (bool bigEndian : {false, true}) {
    for (std::uint16_t value = 1; value <= 8; ++value) {
      const std::string exif = MakeExif({.bigEndian = bigEndian, .value = value});
      EXPECT_EQ(ReadExifOrientation(AsBytes(exif)), static_cast<Orientation>(value)) << bigEndian << " " << value;
    }
  }
  EXPECT_FALSE(SwapsSides(Orientation::HalfTurn));
  EXPECT_TRUE(SwapsSides(Orientation::QuarterClockwise));
  EXPECT_TRUE(SwapsSides(Orientation::Transposed));
}

// Some cameras and programs store the tag as another integer than SHORT.
TEST(ExifOrientationTest, ReadsTheTagStoredAsAnyIntegerType) {
  for (bool bigEndian : {false, true}) {
    // TIFF's numbers for BYTE, SHORT, LONG, SBYTE, SSHORT and SLONG. The width matters in
    // big-endian data, where a shorter value sits in the first bytes of the 4-byte value field.
    for (std::uint16_t type : {1, 3, 4, 6, 8, 9}) {
      const std::string exif = MakeExif({.bigEndian = bigEndian, .value = 6, .type = type});
      EXPECT_EQ(ReadExifOrientation(AsBytes(exif)), Orientation::QuarterClockwise) << bigEndian << " " << type;
      // PNG's eXIf chunk holds the same without the name.
      EXPECT_EQ(ReadTiffOrientation(AsBytes(exif).subspan(6)), Orientation::QuarterClockwise);
      EXPECT_EQ(ReadExifData(AsBytes(exif).subspan(6)), Orientation::QuarterClockwise);
    }
  }
}

// Some cases catch a particular shortcut. 0x10006 has 6 in its low 16 bits, so a reader that
// narrowed it first would see a valid value. 0xFFFFFFFA is -6 when read as SLONG. The IFD linked
// to offset 8, right behind the 8-byte TIFF header, points at itself and would trap a reader that
// follows links without a bound.
TEST(ExifOrientationTest, DamagedSegmentsMeanUpright) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string notExif = MakeExif({.value = 6});
  notExif[0] = 'X';
  std::string badMagic = MakeExif({.value = 6});
  // The magic number is 42 with its low byte first in little-endian data, so this makes it 43.
  badMagic[8] = 43;
  std::string badOrder = MakeExif({.value = 6});
  // Half of each valid mark, "II" and "MM": a reader that looked at the first letter alone would
  // accept it.
  badOrder[6] = 'I', badOrder[7] = 'M';
  const Case cases[] = {
      {"empty", {}},
      {"not Exif", notExif},
      {"not TIFF", badMagic},
      {"unknown byte order", badOrder},
      {"value 0", MakeExif({.value = 0})},
      {"value 9", MakeExif({.value = 9})},
      {"value 0xFFFF", MakeExif({.bigEndian = true, .value = 0xFFFF})},
      {"ASCII instead of an integer", MakeExif({.value = 6, .type = 2})},
      {"RATIONAL instead of an integer", MakeExif({.value = 6, .type = 5})},
      {"LONG past 8", MakeExif({.value = 0x10006, .type = 4})},
      {"SLONG below 1", MakeExif({.bigEndian = true, .value = 0xFFFFFFFA, .type = 9})},
      {"count 0", MakeExif({.value = 6, .count = 0})},
      {"IFD past the segment", MakeExif({.value = 6, .ifdOffset = 4000})},
      {"IFD offset at the top", MakeExif({.value = 6, .ifdOffset = 0xFFFFFFFF})},
      {"IFD at its own header", MakeExif({.value = 6, .ifdOffset = 0})},
      {"entry count past the end", MakeExif({.value = 6, .entries = 0xFFFF})},
      {"no Orientation entry, IFD0 linked to itself", MakeExif({.value = 6, .entries = 1, .nextIfd = 8})},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadExifOrientation(AsBytes(c.bytes)), Orientation::Upright) << c.what;
}

TEST(ExifOrientationTest, ASegmentCutAnywhereNeverReadsPastItsEnd) {
  const std::string whole = MakeExif({.bigEndian = true, .value = 8});
  // For a segment of N bytes, cuts to N - 4 up to N - 1 lose only the link and still give the
  // value 8; each shorter one cuts into the entry or what precedes it and must give Upright.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    // Copied, so the sanitizers see a read past the cut.
    const std::string cut = whole.substr(0, size);
    // The Orientation entry ends where the 4-byte link to the next IFD begins.
    EXPECT_EQ(ReadExifOrientation(AsBytes(cut)),
              size >= whole.size() - 4 ? Orientation::QuarterAnticlockwise : Orientation::Upright)
        << size;
  }
}

TEST(ExifDateTakenTest, TheDayOfDateTimeOriginalOrNotKnown) {
  const struct {
    const char* what;
    std::string bytes;
    // Left empty in the table where no date may be reported. One bad part discards the whole date:
    // month 13 must not leave the year 2023 behind.
    DateTaken day;
  } cases[] = {
      {"little-endian", MakeExif({.dateTaken = "2023:07:14 18:30:05"}), {2023, 7, 14}},
      {"big-endian", MakeExif({.bigEndian = true, .value = 6, .dateTaken = "1999:12:31 23:59:59"}), {1999, 12, 31}},
      {"no Exif IFD", MakeExif({}), {}},
      {"a camera without its clock set", MakeExif({.dateTaken = "0000:00:00 00:00:00"}), {}},
      {"blanks", MakeExif({.dateTaken = "    :  :     :  :  "}), {}},
      {"month 13", MakeExif({.dateTaken = "2023:13:01 00:00:00"}), {}},
      {"cut before the date", MakeExif({.dateTaken = "2023:07:14 18:30:05"}).substr(0, 70), {}},
  };
  for (const auto& c : cases) {
    const DateTaken day = ReadExifDateTaken(AsBytes(c.bytes));
    EXPECT_EQ(day.year, c.day.year) << c.what;
    EXPECT_EQ(day.month, c.day.month) << c.what;
    EXPECT_EQ(day.day, c.day.day) << c.what;
  }
  // The orientation beside the date still reads.
  EXPECT_EQ(ReadExifOrientation(AsBytes(MakeExif({.value = 6, .dateTaken = "2023:07:14 18:30:05"}))),
            Orientation::QuarterClockwise);
}

}  // namespace
}  // namespace kalivue
