// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormatFixtures.h"

#include <QBuffer>
#include <QTransform>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "PictureFixtures.h"

namespace kalivue::fixtures {

namespace {

// Builds still and animated PNGs with chosen metadata for the tests, and pictures stored turned or
// mirrored. Qt encodes the pixels; the helpers then insert chunks into its output, or take the
// compressed data out and wrap it anew with fresh lengths and checksums. An animation runs each
// frame through the still-picture path and reuses the data from there. The cutting and inserting
// rely on a fixed offset: 8 bytes of signature and 25 of IHDR, so 33 is where the next chunk
// begins.
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // mixed in for set bits only.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string BigEndian32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string BigEndian16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

// The length counts the payload alone while the CRC covers type and payload; an empty IEND thus
// takes 12 bytes.
std::string Chunk(const std::string& type, const std::string& payload) {
  const std::string body = type + payload;
  return BigEndian32(static_cast<std::uint32_t>(payload.size())) + body + BigEndian32(Crc32(body));
}

// The payload of every chunk of `type` in a PNG, joined.
std::string Payloads(const std::string& png, const std::string& type) {
  std::string joined;
  // Starts behind the signature. The 12 bytes are a chunk's length, type and CRC, the least that
  // must remain for another chunk.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto length = static_cast<std::size_t>(
        static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
        static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
    if (png.compare(at + 4, 4, type) == 0) joined += png.substr(at + 8, length);
    at += length + 12;
  }
  return joined;
}

}  // namespace

std::string MakeApng(const std::vector<QImage>& frames, int delayMs, int plays) {
  // Needs at least one frame. Its IHDR serves for the whole file, so the other frames must share
  // its size and pixel format for their data to decode.
  const std::string first = PngWithOrientation(frames.front(), 1);
  std::string out = first.substr(0, 33);  // the signature and IHDR
  out += Chunk("acTL",
               BigEndian32(static_cast<std::uint32_t>(frames.size())) + BigEndian32(static_cast<std::uint32_t>(plays)));
  std::uint32_t sequence = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const QImage& frame = frames[i];
    // fcTL and fdAT draw on one sequence: three frames give fcTL 0, fcTL 1, fdAT 2, fcTL 3, fdAT
    // 4. The delay is a 16-bit fraction over 1000, so it holds up to 65535 ms.
    out += Chunk("fcTL", BigEndian32(sequence++) + BigEndian32(static_cast<std::uint32_t>(frame.width())) +
                             BigEndian32(static_cast<std::uint32_t>(frame.height())) + BigEndian32(0) + BigEndian32(0) +
                             BigEndian16(static_cast<unsigned>(delayMs)) + BigEndian16(1000) + std::string(1, '\0') +
                             std::string(1, '\0'));
    const std::string data = Payloads(PngWithOrientation(frame, 1), "IDAT");
    // The first frame stays an ordinary IDAT without a sequence number, so a reader that knows no
    // animation still shows it.
    out += i == 0 ? Chunk("IDAT", data) : Chunk("fdAT", BigEndian32(sequence++) + data);
  }
  return out + Chunk("IEND", "");
}

std::string PngWithOrientation(const QImage& image, int orientation) {
  if (orientation == 1) return PngWithExif(image, {});
  ExifSpec exif;
  exif.value = static_cast<std::uint32_t>(orientation);
  return PngWithExif(image, exif);
}

std::string PngWithExif(const QImage& image, const std::optional<ExifSpec>& layout) {
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  std::string png(encoded.constData(), static_cast<std::size_t>(encoded.size()));
  if (!layout) return png;
  // EXIF without its "Exif\0\0" name, after IHDR (8 + 25 bytes).
  const std::string exif = MakeExif(*layout).substr(6);
  const std::string body = "eXIf" + exif;
  const std::string chunk = BigEndian32(static_cast<std::uint32_t>(exif.size())) + body + BigEndian32(Crc32(body));
  return png.insert(33, chunk);
}

// Applies the inverse of each orientation: 6 is seen after a quarter turn clockwise, so it is
// stored turned by 270. 5 and 7 are their own inverses; for 5 the pixel at (x, y) moves to (y, x).
QImage StoredFor(const QImage& upright, int orientation) {
  switch (orientation) {
    case 2: return upright.mirrored(true, false);
    case 3: return upright.transformed(QTransform().rotate(180));
    case 4: return upright.mirrored(false, true);
    case 5: return upright.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: return upright.transformed(QTransform().rotate(270));
    case 7: return upright.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8: return upright.transformed(QTransform().rotate(90));
    default: return upright;
  }
}

// The redirection is added to the end of the text, so in commands joined by && it silences only
// the last one.
bool RunCommand(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace kalivue::fixtures
