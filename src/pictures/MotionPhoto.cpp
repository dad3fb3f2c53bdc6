// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/MotionPhoto.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

#include "pictures/ClipReaders.h"
#include "pictures/PictureFormat.h"

namespace kalivue {

namespace {

// The file's first bytes in one read; the segments past them, if any, are
// read where they lie.
class Window {
 public:
  Window(ByteInput& input, std::uint64_t size) : input_(input), size_(size) {
    // At most 64 KiB, then cut to what was really read, so that At never hands out bytes that were
    // not filled.
    head_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, 64 * 1024)));
    head_.resize(input.ReadAt(0, head_.data(), head_.size()));
  }
  // `n` bytes at `offset`; fewer at the end of the data.
  std::vector<unsigned char> At(std::uint64_t offset, std::size_t n) const {
    // Also keeps the subtraction below from wrapping. In 100 bytes, asking for 8 at 96 gives 4.
    if (offset >= size_) return {};
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
    if (offset + n <= head_.size()) {
      const auto* from = head_.data() + offset;
      return {from, from + n};
    }
    std::vector<unsigned char> bytes(n);
    // A short read shortens the result, so callers must check its size before indexing.
    bytes.resize(input_.ReadAt(offset, bytes.data(), n));
    return bytes;
  }

 private:
  ByteInput& input_;
  std::uint64_t size_;
  std::vector<unsigned char> head_;
};

// The length is given because the signature includes its final zero byte, at which a plain C
// string would end.
constexpr std::string_view kXmpSignature("http://ns.adobe.com/xap/1.0/\0", 29);

// The XMP packets of a JPEG's APP1 segments, up to its image data.
std::vector<std::string> XmpPackets(const Window& file) {
  std::vector<std::string> packets;
  const auto start = file.At(0, 2);
  if (start.size() != 2 || start[0] != 0xFF || start[1] != 0xD8) return packets;
  std::uint64_t at = 2;
  // The bound counts fill bytes and bare markers too, so that a crafted or broken file cannot keep
  // the loop going for long.
  for (int segments = 0; segments < 256; ++segments) {
    const auto marker = file.At(at, 4);
    if (marker.size() < 2 || marker[0] != 0xFF) break;
    if (marker[1] == 0xFF) {  // fill
      ++at;
      continue;
    }
    // The end of the image or the start of its scan: no more header segments follow. Fewer than
    // four bytes leave no room for a segment's length.
    if (marker[1] == 0xD9 || marker[1] == 0xDA || marker.size() < 4) break;
    // These markers stand alone, with no length after them.
    if (marker[1] == 0x01 || (marker[1] >= 0xD0 && marker[1] <= 0xD7)) {
      at += 2;
      continue;
    }
    // The length counts its own two bytes but not the marker's. For 100, the body is 98 bytes at
    // `at` + 4 and the next marker lies at `at` + 102.
    const std::uint32_t length = clips::Be16(marker.data() + 2);
    if (length < 2) break;
    if (marker[1] == 0xE1 && length - 2 > kXmpSignature.size()) {
      const auto body = file.At(at + 4, length - 2);
      // A body cut short by the end of the file is not taken as a packet.
      if (body.size() == length - 2 &&
          std::equal(kXmpSignature.begin(), kXmpSignature.end(), body.begin(),
                     [](char c, unsigned char b) { return static_cast<unsigned char>(c) == b; })) {
        packets.emplace_back(body.begin() + static_cast<std::ptrdiff_t>(kXmpSignature.size()), body.end());
      }
    }
    at += 2 + length;
  }
  return packets;
}

bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; }

// The value of the property `name` (any prefix) in `xmp`, as an attribute
// (prefix:name="value") or an element (<prefix:name>value</...>).
std::optional<std::string_view> Property(std::string_view xmp, std::string_view name) {
  // A match must be a whole name after a colon, so "Length" is not found inside a longer name. The
  // value returned is a view into `xmp` and lasts only as long as that text.
  for (std::size_t at = xmp.find(name); at != std::string_view::npos; at = xmp.find(name, at + 1)) {
    if (at == 0 || xmp[at - 1] != ':') continue;
    std::size_t after = at + name.size();
    if (after < xmp.size() && NameChar(xmp[after])) continue;
    std::size_t prefix = at - 1;
    while (prefix > 0 && NameChar(xmp[prefix - 1])) --prefix;
    // A closing tag has '/' before its prefix, so it counts as no element and then fails the test
    // for '='.
    const bool element = prefix > 0 && xmp[prefix - 1] == '<';
    while (after < xmp.size() && std::isspace(static_cast<unsigned char>(xmp[after]))) ++after;
    if (after >= xmp.size()) break;
    if (element) {
      if (xmp[after] != '>') continue;
      const std::size_t end = xmp.find('<', after + 1);
      if (end == std::string_view::npos) break;
      return xmp.substr(after + 1, end - after - 1);
    }
    if (xmp[after] != '=') continue;
    ++after;
    while (after < xmp.size() && std::isspace(static_cast<unsigned char>(xmp[after]))) ++after;
    if (after >= xmp.size() || (xmp[after] != '"' && xmp[after] != '\'')) continue;
    // Closed by the same kind of quote that opened it, so the other kind may appear in the value.
    const std::size_t end = xmp.find(xmp[after], after + 1);
    if (end == std::string_view::npos) break;
    return xmp.substr(after + 1, end - after - 1);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> Number(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.front()))) digits.remove_prefix(1);
  while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.back()))) digits.remove_suffix(1);
  // Eighteen digits fit in 64 bits, and so does the sum of two such numbers, which ClipPlaces
  // needs for length plus padding.
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// Where the XMP puts the clip: its start counted from the end of the file,
// and its length; the likeliest first.
struct FromEnd {
  std::uint64_t start, length;
};
// In each place the length is no greater than the start, so a clip never runs past the end of the
// file.
std::vector<FromEnd> ClipPlaces(std::string_view xmp) {
  std::vector<FromEnd> places;
  const std::size_t directory = xmp.find(":Directory");
  if (directory != std::string_view::npos) {
    const std::string_view items = xmp.substr(directory);
    // Each item of the directory's sequence on its own.
    for (std::size_t at = items.find("<rdf:li"); at != std::string_view::npos;) {
      const std::size_t next = items.find("<rdf:li", at + 1);
      // Cut at the next item, so that a property missing here is not taken from the one after.
      const std::string_view item =
          items.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
      // Moved on before the checks, as the loop has no step of its own and each `continue` relies
      // on this.
      at = next;
      const auto semantic = Property(item, "Semantic");
      if (!semantic || *semantic != "MotionPhoto") continue;
      const auto length = Number(Property(item, "Length"));
      if (!length || *length == 0) continue;
      places.push_back({*length, *length});
      // Some writers leave padding after the clip.
      if (const auto padding = Number(Property(item, "Padding")); padding && *padding > 0) {
        // A length of 3000 with padding of 100 gives a start of 3000 first, then 3100; Locate
        // keeps the first that holds an MP4.
        places.push_back({*length + *padding, *length});
      }
    }
  }
  if (const auto offset = Number(Property(xmp, "MicroVideoOffset")); offset && *offset > 0) {
    // This property gives only the distance from the end, so the clip is taken to fill all of it.
    places.push_back({*offset, *offset});
  }
  return places;
}

std::optional<EmbeddedClip> Locate(ByteInput& input) {
  const auto size = input.SeekableSize();
  if (!size || *size < 16) return std::nullopt;
  const Window file(input, *size);
  for (const std::string& xmp : XmpPackets(file)) {
    for (const FromEnd& place : ClipPlaces(xmp)) {
      // A clip needs at least a box header of 8 bytes, and must start after the JPEG's first two.
      // The second test also keeps the subtraction below from wrapping.
      if (place.length < 8 || place.start > *size - 2) continue;
      const std::uint64_t offset = *size - place.start;
      const auto box = file.At(offset, 8);
      // A box starts with a 4-byte size, then its type. A place without this type is passed over
      // and the next one tried.
      if (box.size() == 8 && std::memcmp(box.data() + 4, "ftyp", 4) == 0) return EmbeddedClip{offset, place.length};
    }
  }
  return std::nullopt;
}

// A part of another input, read in place.
class RangeInput final : public ByteInput {
 public:
  // Holds a reference, so `whole` must outlive the range.
  RangeInput(ByteInput& whole, std::uint64_t offset, std::uint64_t length)
      : whole_(whole), offset_(offset), length_(length) {}
  std::span<const unsigned char> Available() override {
    // Refills only once the buffer is used up, and through ReadAt, so the position of `whole` does
    // not move.
    if (pos_ == end_ && at_ < length_) {
      buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(16 * 1024, length_ - at_)));
      end_ = whole_.ReadAt(offset_ + at_, buffer_.data(), buffer_.size());
      pos_ = 0;
      // A read that gives nothing ends the range, so the next call returns an empty span instead
      // of trying again.
      at_ = end_ == 0 ? length_ : at_ + end_;
    }
    return {buffer_.data() + pos_, end_ - pos_};
  }
  // `n` must not exceed what Available last returned; nothing here checks it.
  void Consume(std::size_t n) override { pos_ += n; }
  std::size_t Skip(std::size_t n) override {
    const std::size_t fromBuffer = std::min(n, end_ - pos_);
    pos_ += fromBuffer;
    // With 100 bytes buffered, skipping 1000 uses those up and moves `at_` on by 900 without
    // reading. The result is smaller than `n` when the range ends first.
    const auto further = static_cast<std::size_t>(std::min<std::uint64_t>(n - fromBuffer, length_ - at_));
    at_ += further;
    return fromBuffer + further;
  }
  // The range's own length, so that a reader takes the clip for a whole file.
  std::optional<std::uint64_t> SeekableSize() override { return length_; }
  std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t n) override {
    // Offsets count from the start of the range, and a read stops at its end even when `whole`
    // goes on.
    if (offset >= length_) return 0;
    return whole_.ReadAt(offset_ + offset, into,
                         static_cast<std::size_t>(std::min<std::uint64_t>(n, length_ - offset)));
  }

 private:
  ByteInput& whole_;
  std::uint64_t offset_, length_;
  std::uint64_t at_ = 0;  // bytes of the range read or passed over
  std::vector<unsigned char> buffer_;
  // The unread part of `buffer_` lies between these two; equal means used up.
  std::size_t pos_ = 0, end_ = 0;
};

bool SameLetters(std::string_view a, std::string_view b) {
  // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
  // Differing lengths compare unequal.
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool IsOneOf(std::string_view extension, std::initializer_list<std::string_view> names) {
  return std::ranges::any_of(names, [extension](std::string_view name) { return SameLetters(extension, name); });
}

bool IsLiveStill(std::string_view extension) { return IsOneOf(extension, {"heic", "heif", "jpg", "jpeg"}); }

}  // namespace

std::optional<EmbeddedClip> LocateMotionPhoto(ByteInput& input) {
  try {
    return Locate(input);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<EmbeddedClip> LocateMotionPhoto(const std::string& path) {
  std::optional<FileInput> input = FileInput::Open(path);
  if (!input) return std::nullopt;
  return LocateMotionPhoto(*input);
}

ClipHeader MeasureEmbeddedClip(ByteInput& input, const EmbeddedClip& clip) {
  // The MP4 reader sees the end of the data at the clip's end, so padding after it is not walked
  // as boxes.
  RangeInput range(input, clip.offset, clip.length);
  return clips::ReadMp4Header(range);
}

std::string LivePhotoClipOf(const std::string& stillPath) {
  const std::string_view extension = PictureExtension(stillPath);
  if (!IsLiveStill(extension)) return {};
  // The stem keeps its dot: IMG_1.HEIC gives "IMG_1.", to which MOV is added.
  const std::string stem = stillPath.substr(0, stillPath.size() - extension.size());
  for (const char* clip : {"MOV", "mov", "MP4", "mp4"}) {
    std::string path = stem + clip;
    struct stat info {};
    // A folder bearing the clip's name does not count. The first spelling found wins.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return path;
  }
  return {};
}

bool IsLivePhotoPair(std::string_view stillName, std::string_view clipName) {
  const std::string_view still = PictureExtension(stillName), clip = PictureExtension(clipName);
  if (still.empty() || clip.empty() || !IsLiveStill(still) || !IsOneOf(clip, {"mov", "mp4"})) return false;
  // Folder and name are compared exactly, so IMG_1.HEIC pairs with IMG_1.mov but not with
  // img_1.mov.
  return stillName.substr(0, stillName.size() - still.size()) == clipName.substr(0, clipName.size() - clip.size());
}

}  // namespace kalivue
