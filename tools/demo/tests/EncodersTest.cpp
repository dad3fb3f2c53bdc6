// SPDX-License-Identifier: GPL-3.0-or-later
#include "GifWriter.h"
#include "MidiWriter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>
#include <stdexcept>

namespace kalivue::demo {
namespace {

// Checks the MIDI and GIF writers in memory, without touching the disk. MIDI output is compared
// with literal bytes. GIF output is decoded again by Qt and compared with the source image:
// exactly when the colours are few, by average error when they are many. Unusable frame lists must
// throw.
TEST(MidiWriter, VariableLengthQuantities) {
  // Seven bits go in each byte, high group first, with the top bit set on all but the last: 0x80
  // splits into 1 and 0, giving 0x81 0x00. The pairs 0x7f, 0x80 and 0x3fff, 0x4000 straddle a
  // change of length.
  const std::pair<uint32_t, std::vector<uint8_t>> cases[] = {
      {0, {0x00}},
      {0x40, {0x40}},
      {0x7f, {0x7f}},
      {0x80, {0x81, 0x00}},
      {0x2000, {0xc0, 0x00}},
      {0x3fff, {0xff, 0x7f}},
      {0x4000, {0x81, 0x80, 0x00}},
      {0x0fffffff, {0xff, 0xff, 0xff, 0x7f}},
  };
  for (const auto& [value, expected] : cases) {
    std::vector<uint8_t> out;
    AppendVariableLength(out, value);
    EXPECT_EQ(out, expected) << value;
  }
}

TEST(MidiWriter, ARepeatedKeyIsReleasedBeforeItIsStruckAgain) {
  MidiTrack track;
  // The later note is added first, so the chunk has to sort by tick.
  track.Note(480, 0, 60, 100, 480);
  track.Note(0, 0, 60, 90, 480);
  // The length 22 counts the bytes after the header: 4 + 5 + 4 + 5 + 4. The delay 480 is 3 * 128 +
  // 96, hence 0x83 0x60.
  const std::vector<uint8_t> expected = {
      'M',  'T',  'r',  'k', 0,  0,    0,    22,   0x00, 0x90, 60, 90,  // first note
      0x83, 0x60, 0x80, 60,  64,                                        // 480 ticks later: its release...
      0x00, 0x90, 60,   100,                                            // ...then the second strike
      0x83, 0x60, 0x80, 60,  64, 0x00, 0xff, 0x2f, 0x00,                // End of Track
  };
  EXPECT_EQ(track.Chunk(), expected);
}

QImage DecodeWithQt(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  // Reads the first frame only. QImage equality includes the format, so the result is converted to
  // that of the source images.
  return reader.read().convertToFormat(QImage::Format_RGB32);
}

TEST(GifWriter, FewColoursComeBackExactly) {
  QImage image(64, 30, QImage::Format_RGB32);
  // Five colours fit in a GIF palette, which holds up to 256, so none needs approximating.
  const QRgb colours[] = {qRgb(255, 0, 0), qRgb(1, 2, 3), qRgb(250, 251, 252), qRgb(10, 200, 90), qRgb(128, 128, 129)};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, colours[(x / 7 + y / 5) % 5]);
  EXPECT_EQ(DecodeWithQt(EncodeGif({image}, 0)), image);
}

TEST(GifWriter, ManyColoursStayClose) {
  QImage image(256, 96, QImage::Format_RGB32);
  // Red differs by column and green by row within a column, so all 24576 pixels have distinct
  // colours, far beyond one palette.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x, (x * 3 + y * 2) & 255, (y * 8 + x / 4) & 255));
  const QImage back = DecodeWithQt(EncodeGif({image, image.mirrored(true, false)}, 5));
  // Stops before the loop below if the sizes differ, as it reads both images at the same
  // coordinates.
  ASSERT_EQ(back.size(), image.size());
  long total = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb a = image.pixel(x, y), b = back.pixel(x, y);
      total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    }
  // Dithering trades exactness for smoothness: judge the average error.
  EXPECT_LT(double(total) / (3.0 * image.width() * image.height()), 14.0);
}

TEST(GifWriter, RefusesFramesOfDifferentSizesAndNoFrames) {
  // The widths differ by a single pixel, so even the smallest mismatch must be refused.
  QImage a(10, 10, QImage::Format_RGB32), b(11, 10, QImage::Format_RGB32);
  a.fill(Qt::red);
  b.fill(Qt::blue);
  EXPECT_THROW(EncodeGif({a, b}, 5), std::runtime_error);
  EXPECT_THROW(EncodeGif({}, 5), std::runtime_error);
}

}  // namespace
}  // namespace kalivue::demo
