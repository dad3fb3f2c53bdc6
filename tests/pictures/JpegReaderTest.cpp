// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>

#include <gtest/gtest.h>

#include <jerror.h>
#include <jpeglib.h>

#include "PictureFixtures.h"
#include "ReaderTestSupport.h"
#include "pictures/Jpeg.h"

namespace kalivue {
namespace {

using fixtures::JpegSpec;
using fixtures::MakeJpeg;
using testing::ExpectSize;
using testing::RefusalOf;

const testing::Reader kRead = [](ByteInput& s) { return ReadJpegSize(s); };

// Builds the text the tests expect when libjpeg gives up: the fixed French prefix followed by the
// numeric message code, so that a test can name a JERR_ constant and not a sentence.
std::string Refusal(int code) { return "Erreur JPEG #" + std::to_string(code); }

// Offset just past the first start-of-scan marker's header.
std::size_t FirstScanData(const std::string& jpeg) {
  // Takes the first FF DA pair in the bytes, so it suits the fixtures here, which carry no
  // metadata in which that pair could turn up earlier.
  const std::size_t sos = jpeg.find("\xFF\xDA");
  EXPECT_NE(sos, std::string::npos);
  // The segment length is big-endian and counts its own two bytes but not the marker. A colour
  // scan header has length 12, so its data starts at sos + 14. The casts keep bytes above 127 from
  // turning negative.
  const std::size_t length =
      (static_cast<unsigned char>(jpeg[sos + 2]) << 8) | static_cast<unsigned char>(jpeg[sos + 3]);
  return sos + 2 + length;
}

TEST(JpegReader, GivesTheFrameSizeOfEveryKind) {
  const struct {
    const char* name;
    JpegSpec layout;
    int width;
    int height;
  } cases[] = {
      {"baseline colour", {.width = 33, .height = 17}, 33, 17},
      {"grey", {.width = 8, .height = 300, .colours = fixtures::JpegColours::kGrey}, 8, 300},
      {"progressive", {.width = 64, .height = 48, .progressive = true}, 64, 48},
      {"camera metadata before the frame", {.width = 20, .height = 10, .metadataBytes = 60000}, 20, 10},
      {"one pixel", {.width = 1, .height = 1}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSize(kRead, MakeJpeg(c.layout), c.width, c.height);
  }
}

TEST(JpegReader, EmptyFileIsAnEmptyPicture) { ExpectSize(kRead, "", 0, 0); }

TEST(JpegReader, DamageAfterTheFirstScanPasses) {
  const std::string good = MakeJpeg({.width = 64, .height = 48, .noise = true});
  const std::size_t data = FirstScanData(good);
  std::string garbled = good;
  // Overwrites everything up to the end of the file, the end marker included. As 131 is odd, the
  // pattern runs through all 256 byte values.
  for (std::size_t i = data; i < garbled.size(); ++i) garbled[i] = static_cast<char>(i * 131);
  ExpectSize(kRead, good.substr(0, data), 64, 48);       // cut right after the scan header
  ExpectSize(kRead, good.substr(0, data + 10), 64, 48);  // cut inside the scan
  ExpectSize(kRead, garbled, 64, 48);                    // scan data destroyed
  ExpectSize(kRead, good + "trailing bytes", 64, 48);
}

TEST(JpegReader, ReadsNoFurtherThanTheFirstScan) {
  const std::string good = MakeJpeg({.width = 64, .height = 48, .noise = true});
  testing::ChunkedInput source(fixtures::AsBytes(good), 16);
  ReadJpegSize(source);
  // The input is handed out 16 bytes at a time and the noise makes the scan long, so bytes are
  // left over unless the reader ran through to the end.
  EXPECT_GT(source.Available().size(), 0u);
}

TEST(JpegReader, RefusesWhatLibjpegRefusesWithItsMessageCode) {
  const std::string good = MakeJpeg({.width = 33, .height = 17});
  // FF C0 is the baseline frame marker; a progressive fixture has FF C2 instead and would fail the
  // assertion below.
  const std::size_t sof = good.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"a bitmap", "BM" + good.substr(2), Refusal(JERR_NO_SOI)},
      {"a GIF", "GIF89a\x10\0\x10\0", Refusal(JERR_NO_SOI)},
      {"one byte", "\xFF", Refusal(JERR_NO_SOI)},
      {"start marker only", "\xFF\xD8", Refusal(JERR_NO_IMAGE)},
      {"cut before the frame", good.substr(0, sof), Refusal(JERR_NO_IMAGE)},
      {"end marker before the frame", good.substr(0, sof) + "\xFF\xD9", Refusal(JERR_NO_IMAGE)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RefusalOf(kRead, c.bytes), c.message) << c.name;
  }
}

TEST(JpegReader, FrameCutShortIsRefused) {
  const std::string good = MakeJpeg({.width = 33, .height = 17});
  const std::size_t sof = good.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // A colour frame segment takes 19 bytes with its marker, so each cut, from the bare marker to
  // ten bytes in all, falls inside it.
  for (std::size_t cut = sof + 2; cut < sof + 12; ++cut) {
    EXPECT_EQ(RefusalOf(kRead, good.substr(0, cut)).rfind("Erreur JPEG #", 0), 0u) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace kalivue
