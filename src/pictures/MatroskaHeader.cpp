// SPDX-License-Identifier: GPL-3.0-or-later
// Matroska and WebM: the EBML elements of the segment are walked up to the
// first cluster; only its Info and Tracks are read, the rest passed over.
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "pictures/ClipReaders.h"

namespace kalivue::clips {

namespace {

// Works out a clip's shown size and duration from an EBML file without decoding a frame.
// ReadMatroskaHeader steps over the leading header to the segment, then goes through the segment's
// elements in file order until it has both Info and Tracks or meets a reason to stop. Those two
// bodies are read into memory and taken apart by WalkChildren, which shares the header parser
// ReadElement with the streamed walk. InfoDuration and FirstVideoTrack pick out the values, and
// ShownTrack turns crops and display size into the final header.
constexpr std::uint32_t kEbml = 0x1A45DFA3, kSegment = 0x18538067, kInfo = 0x1549A966, kTracks = 0x1654AE6B,
                        kCluster = 0x1F43B675;
constexpr std::uint32_t kTimecodeScale = 0x2AD7B1, kDuration = 0x4489;
constexpr std::uint32_t kTrackEntry = 0xAE, kTrackType = 0x83, kVideo = 0xE0, kPixelWidth = 0xB0, kPixelHeight = 0xBA,
                        kCropBottom = 0x54AA, kCropTop = 0x54BB, kCropLeft = 0x54CC, kCropRight = 0x54DD,
                        kDisplayWidth = 0x54B0, kDisplayHeight = 0x54BA, kDisplayUnit = 0x54B2;
constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

// The count of bytes a variable-length number starting with `first` takes;
// 0 when it is longer than `longest`.
int VarLength(unsigned char first, int longest) {
  for (int length = 1; length <= longest; ++length) {
    // The leading zero bits tell the length: 0x1A is 0001 1010, so its first set bit gives 4, and
    // 0x81 gives 1.
    if (first & (0x80 >> (length - 1))) return length;
  }
  return 0;
}

struct Element {
  std::uint32_t id = 0;
  std::uint64_t size = 0;  // kUnknown for a size left open (live recordings)
  int headerLength = 0;
};

// An element's ID and size from `next` bytes handed one at a time; none at
// the end of the data before its first byte.
template <typename Next>
std::optional<Element> ReadElement(Next next) {
  // Kept as an int so that -1, the end of the data, stays distinct from the byte 0xFF.
  int first = next();
  if (first < 0) return std::nullopt;
  Element element;
  const int idLength = VarLength(static_cast<unsigned char>(first), 4);
  if (idLength == 0) Damaged();
  // An ID keeps its length marker bit, unlike a size, so that it compares directly with the
  // constants above.
  element.id = static_cast<std::uint32_t>(first);
  for (int i = 1; i < idLength; ++i) {
    const int b = next();
    if (b < 0) Damaged();
    element.id = element.id << 8 | static_cast<std::uint32_t>(b);
  }
  first = next();
  if (first < 0) Damaged();
  const int sizeLength = VarLength(static_cast<unsigned char>(first), 8);
  if (sizeLength == 0) Damaged();
  // The marker bit is masked off: 0x81 gives 1, and 0x40 0x02 gives 2. At eight bytes the mask is
  // 0 and the first byte adds nothing to the value.
  std::uint64_t size = static_cast<unsigned>(first) & (0xFFu >> sizeLength);
  // A size whose value bits are all ones means unknown, so each further byte must also be 0xFF for
  // this to hold.
  bool allOnes = size == (0xFFu >> sizeLength);
  for (int i = 1; i < sizeLength; ++i) {
    const int b = next();
    if (b < 0) Damaged();
    size = size << 8 | static_cast<std::uint64_t>(b);
    allOnes = allOnes && b == 0xFF;
  }
  element.size = allOnes ? kUnknown : size;
  element.headerLength = idLength + sizeLength;
  return element;
}

std::optional<Element> ReadElement(ByteInput& input) {
  // One byte at a time, so that the input stands exactly at the element's payload afterwards,
  // ready to be read or skipped.
  return ReadElement([&input] {
    unsigned char b;
    return input.Read(&b, 1) == 1 ? int{b} : -1;
  });
}

// The elements of a body read whole; `visit(id, payload)` for each.
template <typename Visit>
void WalkChildren(std::span<const unsigned char> body, Visit visit) {
  std::size_t at = 0;
  while (at < body.size()) {
    const auto element = ReadElement([&] { return at < body.size() ? int{body[at++]} : -1; });
    // Reading the header has already moved `at` to the payload, so the size is held against what
    // is left after it. An open size is refused here, as a child must end within its parent.
    if (!element || element->size == kUnknown || element->size > body.size() - at) Damaged();
    visit(element->id, body.subspan(at, static_cast<std::size_t>(element->size)));
    at += static_cast<std::size_t>(element->size);
  }
}

std::uint64_t Unsigned(std::span<const unsigned char> payload) {
  // Big-endian with leading zeros left out, so 0F 42 40 is 1000000; an empty payload gives 0.
  if (payload.size() > 8) Damaged();
  std::uint64_t value = 0;
  for (unsigned char b : payload) value = value << 8 | b;
  return value;
}

double Float(std::span<const unsigned char> payload) {
  if (payload.size() == 4) {
    const std::uint32_t bits = Be32(payload.data());
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
  }
  if (payload.size() == 8) {
    const std::uint64_t bits = Be64(payload.data());
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
  }
  // Any other length counts as 0, which InfoDuration reports as an unknown duration.
  return 0;
}

std::int64_t InfoDuration(std::span<const unsigned char> info) {
  // Nanoseconds per tick. This default, used when the element is absent, makes one tick a
  // millisecond.
  std::uint64_t scale = 1000000;
  double duration = 0;
  WalkChildren(info, [&](std::uint32_t id, auto payload) {
    if (id == kTimecodeScale) scale = Unsigned(payload);
    if (id == kDuration) duration = Float(payload);
  });
  // Worked out after the walk, since the two elements may come in either order. A duration of 5000
  // at the default scale gives 5000 ms.
  const double ms = duration * static_cast<double>(scale) / 1e6;
  if (!std::isfinite(ms) || ms <= 0) return -1;
  return DurationMs(ms);
}

// Values as stored; 0 stands for an element that is absent.
struct VideoTrack {
  std::uint64_t width = 0, height = 0;
  std::uint64_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
  std::uint64_t displayWidth = 0, displayHeight = 0, displayUnit = 0;
};

std::optional<VideoTrack> FirstVideoTrack(std::span<const unsigned char> tracks) {
  std::optional<VideoTrack> found;
  WalkChildren(tracks, [&](std::uint32_t id, auto entry) {
    // The first video track wins; later entries are not looked into.
    if (id != kTrackEntry || found) return;
    bool video = false;
    VideoTrack track;
    WalkChildren(entry, [&](std::uint32_t field, auto payload) {
      if (field == kTrackType) video = Unsigned(payload) == 1;
      if (field != kVideo) return;
      WalkChildren(payload, [&](std::uint32_t v, auto value) {
        switch (v) {
          case kPixelWidth: track.width = Unsigned(value); break;
          case kPixelHeight: track.height = Unsigned(value); break;
          case kCropLeft: track.cropLeft = Unsigned(value); break;
          case kCropRight: track.cropRight = Unsigned(value); break;
          case kCropTop: track.cropTop = Unsigned(value); break;
          case kCropBottom: track.cropBottom = Unsigned(value); break;
          case kDisplayWidth: track.displayWidth = Unsigned(value); break;
          case kDisplayHeight: track.displayHeight = Unsigned(value); break;
          case kDisplayUnit: track.displayUnit = Unsigned(value); break;
          default: break;
        }
      });
    });
    // Decided only once the whole entry is walked, because the track type may follow the video
    // element.
    if (video) found = track;
  });
  return found;
}

ClipHeader ShownTrack(const VideoTrack& track, std::int64_t durationMs) {
  // Keeping sizes below 2^30 keeps the products below under 2^60, within a signed 64-bit integer.
  constexpr std::uint64_t kLarge = std::uint64_t{1} << 30;
  if (track.width >= kLarge || track.height >= kLarge || track.cropLeft + track.cropRight >= track.width ||
      track.cropTop + track.cropBottom >= track.height) {
    // With both sides under the limit, the crops leave nothing of the picture, or a side is 0:
    // that is damage, not size.
    if (track.width < kLarge && track.height < kLarge) Damaged();
    throw PictureError("Image trop grande (" + std::to_string(track.width) + " x " + std::to_string(track.height) +
                       ")");
  }
  const auto width = static_cast<std::int64_t>(track.width - track.cropLeft - track.cropRight);
  const auto height = static_cast<std::int64_t>(track.height - track.cropTop - track.cropBottom);
  std::int64_t num = 0, den = 0;
  // Display sizes in pixels (unit 0) or as a mere aspect ratio (unit 3).
  if ((track.displayUnit == 0 || track.displayUnit == 3) && track.displayWidth > 0 && track.displayHeight > 0 &&
      track.displayWidth < kLarge && track.displayHeight < kLarge) {
    // The shape of one pixel, as display width over coded width, divided by the same for the
    // heights. 720 x 576 shown as 1024 x 576 gives 589824 : 414720, or 64 : 45. Both stay 0 when
    // no usable display size is given.
    num = static_cast<std::int64_t>(track.displayWidth) * height;
    den = static_cast<std::int64_t>(track.displayHeight) * width;
  }
  return ShownClip(width, height, num, den, 0, durationMs);
}

}  // namespace

bool SniffMatroska(std::span<const unsigned char> head) { return head.size() >= 4 && Be32(head.data()) == kEbml; }

ClipHeader ReadMatroskaHeader(ByteInput& input) {
  const auto ebml = ReadElement(input);
  if (!ebml || ebml->id != kEbml || ebml->size == kUnknown) Damaged();
  SkipBytes(input, ebml->size);
  std::optional<Element> segment;
  while ((segment = ReadElement(input)) && segment->id != kSegment) {
    // Without a size there is no telling where the next element starts.
    if (segment->size == kUnknown) Damaged();
    SkipBytes(input, segment->size);
  }
  if (!segment) Damaged();

  std::int64_t durationMs = -1;
  std::optional<VideoTrack> video;
  bool sawInfo = false, sawTracks = false;
  std::uint64_t left = segment->size;
  // Everything needed comes before the first cluster; the clusters and the
  // cues are never read.
  while (!(sawInfo && sawTracks) && left != 0) {
    const auto element = ReadElement(input);
    // Stops without an error; the checks after the loop decide whether enough was found. A missing
    // Info only leaves the duration at -1.
    if (!element || element->id == kCluster || element->size == kUnknown) break;
    if (left != kUnknown) {
      // The first test keeps the subtraction from wrapping. With 100 bytes left, a 95-byte body
      // and a 6-byte header do not fit, as 5 < 6.
      if (element->size > left || left - element->size < static_cast<std::uint64_t>(element->headerLength)) Damaged();
      left -= element->headerLength + element->size;
    }
    if (element->id == kInfo) {
      durationMs = InfoDuration(ReadKeeping(input, element->size, 1 << 16));
      sawInfo = true;
    } else if (element->id == kTracks) {
      // Checked before the read, so that a false size cannot ask for more than 4 MiB of memory.
      if (element->size > (1 << 22)) Damaged();
      video = FirstVideoTrack(ReadBytes(input, static_cast<std::size_t>(element->size)));
      sawTracks = true;
    } else {
      SkipBytes(input, element->size);
    }
  }
  if (!sawTracks) Damaged();
  if (!video) throw PictureError(kNoPicture);
  return ShownTrack(*video, durationMs);
}

}  // namespace kalivue::clips
