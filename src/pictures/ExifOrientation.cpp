// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/ExifOrientation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace kalivue {
namespace {

constexpr unsigned char kExifName[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kExifIfdTag = 0x8769;
constexpr std::uint16_t kDateTimeOriginalTag = 0x9003;
// EXIF's integer types: BYTE, SHORT, LONG, SBYTE, SSHORT, SLONG. The
// orientation is a SHORT, but some writers store it as another integer.
enum : std::uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kSByte = 6, kSShort = 8, kSLong = 9 };
constexpr std::size_t kDateLength = 10;  // "YYYY:MM:DD" of "YYYY:MM:DD HH:MM:SS"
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
  void Copy(std::size_t at, char* into, std::size_t n) const { std::memcpy(into, bytes_.data() + at, n); }

 private:
  std::span<const unsigned char> bytes_;
  bool bigEndian_;
};

// A TIFF structure (EXIF data without its name), when its header is sound.
std::optional<TiffBytes> TiffOf(std::span<const unsigned char> tiff) {
  if (tiff.size() < 8) return std::nullopt;
  // "II": little-endian (Intel), "MM": big-endian (Motorola).
  if (tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M')) return std::nullopt;
  const TiffBytes bytes(tiff, tiff[0] == 'M');
  if (bytes.U16(2) != 42) return std::nullopt;
  return bytes;
}

// Where the entry of `tag` stands in the IFD at `ifd`. Only the IFDs named
// are read, so a chain of IFDs that loops is never followed.
std::optional<std::size_t> FindEntry(const TiffBytes& bytes, std::size_t ifd, std::uint16_t tag) {
  if (!bytes.Fits(ifd, 2)) return std::nullopt;
  const std::size_t count = bytes.U16(ifd);
  // An IFD that claims more entries than the segment holds is damaged.
  if (!bytes.Fits(ifd + 2, count * kEntrySize)) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + i * kEntrySize;
    if (bytes.U16(entry) == tag) return entry;
  }
  return std::nullopt;
}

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
  const std::optional<TiffBytes> bytes = TiffOf(tiff);
  if (!bytes) return Orientation::Upright;
  const std::optional<std::size_t> entry = FindEntry(*bytes, bytes->U32(4), kOrientationTag);
  if (!entry || bytes->U32(*entry + 4) != 1) return Orientation::Upright;
  // A value of one count sits in the entry itself, at its start.
  const std::size_t at = *entry + 8;
  std::int64_t value = 0;
  switch (bytes->U16(*entry + 2)) {
    case kByte: value = bytes->U8(at); break;
    case kSByte: value = static_cast<std::int8_t>(bytes->U8(at)); break;
    case kShort: value = bytes->U16(at); break;
    case kSShort: value = static_cast<std::int16_t>(bytes->U16(at)); break;
    case kLong: value = bytes->U32(at); break;
    case kSLong: value = static_cast<std::int32_t>(bytes->U32(at)); break;
    default: return Orientation::Upright;
  }
  return value >= 1 && value <= 8 ? static_cast<Orientation>(value) : Orientation::Upright;
}

DateTaken ReadExifDateTaken(std::span<const unsigned char> app1) {
  if (!IsExifSegment(app1)) return {};
  return ReadTiffDateTaken(app1.subspan(sizeof kExifName));
}

DateTaken ReadExifDataDate(std::span<const unsigned char> exif) {
  return IsExifSegment(exif) ? ReadExifDateTaken(exif) : ReadTiffDateTaken(exif);
}

DateTaken ReadTiffDateTaken(std::span<const unsigned char> tiff) {
  const std::optional<TiffBytes> bytes = TiffOf(tiff);
  if (!bytes) return {};
  const std::optional<std::size_t> pointer = FindEntry(*bytes, bytes->U32(4), kExifIfdTag);
  if (!pointer || bytes->U16(*pointer + 2) != kLong) return {};
  const std::optional<std::size_t> entry = FindEntry(*bytes, bytes->U32(*pointer + 8), kDateTimeOriginalTag);
  if (!entry || bytes->U16(*entry + 2) != kAscii || bytes->U32(*entry + 4) < kDateLength) return {};
  // Twenty bytes do not fit in the entry: they stand at its offset.
  const std::size_t at = bytes->U32(*entry + 8);
  if (!bytes->Fits(at, kDateLength)) return {};
  char text[kDateLength];
  bytes->Copy(at, text, kDateLength);
  const auto number = [&text](std::size_t from, std::size_t length) {
    int value = 0;
    for (std::size_t i = from; i < from + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  // Cameras without a set clock write "0000:00:00" or blanks.
  if (text[4] != ':' || text[7] != ':' || year < 1 || month < 1 || month > 12 || day < 1 || day > 31) return {};
  return {year, month, day};
}

}  // namespace kalivue
