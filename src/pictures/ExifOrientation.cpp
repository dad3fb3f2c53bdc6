#include "pictures/ExifOrientation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kalivue {
namespace {

constexpr unsigned char kExifName[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t kOrientationTag = 0x0112;
// EXIF's integer types: BYTE, SHORT, LONG, SBYTE, SSHORT, SLONG. The tag
// is a SHORT, but some writers store it as another integer.
enum : std::uint16_t { kByte = 1, kShort = 3, kLong = 4, kSByte = 6, kSShort = 8, kSLong = 9 };
constexpr std::size_t kEntrySize = 12;

// Reads TIFF numbers in the byte order the TIFF header names; every read is
// bounds-checked against the segment.
class TiffBytes {
 public:
  TiffBytes(std::span<const unsigned char> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  bool Fits(std::size_t offset, std::size_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }
  std::uint16_t U16(std::size_t at) const {
    const unsigned char* p = bytes_.data() + at;
    return bigEndian_ ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
  }
  std::uint8_t U8(std::size_t at) const { return bytes_[at]; }
  std::uint32_t U32(std::size_t at) const {
    const std::uint32_t a = U16(at), b = U16(at + 2);
    return bigEndian_ ? (a << 16 | b) : (b << 16 | a);
  }

 private:
  std::span<const unsigned char> bytes_;
  bool bigEndian_;
};

}  // namespace

bool IsExifSegment(std::span<const unsigned char> app1) {
  return app1.size() >= sizeof kExifName && std::memcmp(app1.data(), kExifName, sizeof kExifName) == 0;
}

Orientation ReadExifOrientation(std::span<const unsigned char> app1) {
  if (!IsExifSegment(app1)) return Orientation::Upright;
  return ReadTiffOrientation(app1.subspan(sizeof kExifName));
}

Orientation ReadExifData(std::span<const unsigned char> exif) {
  return IsExifSegment(exif) ? ReadExifOrientation(exif) : ReadTiffOrientation(exif);
}

Orientation ReadTiffOrientation(std::span<const unsigned char> tiff) {
  if (tiff.size() < 8) return Orientation::Upright;
  // "II": little-endian (Intel), "MM": big-endian (Motorola).
  if (tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M')) return Orientation::Upright;
  const TiffBytes bytes(tiff, tiff[0] == 'M');
  if (bytes.U16(2) != 42) return Orientation::Upright;

  // Only IFD0 is read, so a chain of IFDs that loops is never followed.
  const std::size_t ifd = bytes.U32(4);
  if (!bytes.Fits(ifd, 2)) return Orientation::Upright;
  const std::size_t count = bytes.U16(ifd);
  // An IFD that claims more entries than the segment holds is damaged.
  if (!bytes.Fits(ifd + 2, count * kEntrySize)) return Orientation::Upright;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + i * kEntrySize;
    if (bytes.U16(entry) != kOrientationTag) continue;
    if (bytes.U32(entry + 4) != 1) return Orientation::Upright;
    // A value of one count sits in the entry itself, at its start.
    std::int64_t value = 0;
    switch (bytes.U16(entry + 2)) {
      case kByte: value = bytes.U8(entry + 8); break;
      case kSByte: value = static_cast<std::int8_t>(bytes.U8(entry + 8)); break;
      case kShort: value = bytes.U16(entry + 8); break;
      case kSShort: value = static_cast<std::int16_t>(bytes.U16(entry + 8)); break;
      case kLong: value = bytes.U32(entry + 8); break;
      case kSLong: value = static_cast<std::int32_t>(bytes.U32(entry + 8)); break;
      default: return Orientation::Upright;
    }
    return value >= 1 && value <= 8 ? static_cast<Orientation>(value) : Orientation::Upright;
  }
  return Orientation::Upright;
}

}  // namespace kalivue
