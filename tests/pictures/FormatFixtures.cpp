#include "FormatFixtures.h"

#include <QBuffer>
#include <QTransform>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "PictureFixtures.h"

namespace kalivue::fixtures {

namespace {

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string BigEndian32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

}  // namespace

std::string PngWithOrientation(const QImage& image, int orientation) {
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  std::string png(encoded.constData(), static_cast<std::size_t>(encoded.size()));
  if (orientation == 1) return png;
  // EXIF without its "Exif\0\0" name, after IHDR (8 + 25 bytes).
  const std::string exif = MakeExif({.value = static_cast<std::uint32_t>(orientation)}).substr(6);
  const std::string body = "eXIf" + exif;
  const std::string chunk = BigEndian32(static_cast<std::uint32_t>(exif.size())) + body + BigEndian32(Crc32(body));
  return png.insert(33, chunk);
}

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

bool RunCommand(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace kalivue::fixtures
