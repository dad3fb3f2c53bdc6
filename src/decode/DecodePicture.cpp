/*
 * Picks the decoder for a picture and runs it, from a path or from bytes in memory. Both entry
 * points wrap their source in a ByteReader and call Decode, which checks the target size,
 * recognises the format by the first bytes and falls back on the extension. Exceptions stop at the
 * entry points and become an empty result.
 */
#include <algorithm>
#include <cctype>

#include "decode/BmpDecoder.h"
#include "decode/ByteReader.h"
#include "decode/DecodeBytes.h"
#include "decode/Decoder.h"
#include "decode/GifDecoder.h"
#include "decode/JpegDecoder.h"

namespace kalivue {

namespace {

// Larger targets are not a screen: refuse rather than allocate gigabytes.
constexpr int kMaxTargetSide = 32768;
// At four bytes a pixel this is 512 MiB; 32768 x 4096 is just allowed.
constexpr long kMaxTargetPixels = 128L * 1024 * 1024;

bool ValidTarget(QSize target) {
  return target.width() > 0 && target.height() > 0 && target.width() <= kMaxTargetSide &&
         target.height() <= kMaxTargetSide && static_cast<long>(target.width()) * target.height() <= kMaxTargetPixels;
}

DecodedPicture Decode(ByteReader& reader, PictureFormat byExtension, QSize target, const std::atomic<bool>* cancel) {
  if (!ValidTarget(target)) return {};
  const uint8_t* head = nullptr;
  // Peeked, not read, because the chosen decoder must still see the signature itself.
  const size_t got = reader.Peek(&head, 4);
  PictureFormat format = SniffFormat(head, got);
  // The content wins over the name: a JPEG called x.bmp is decoded as JPEG. Bytes in memory have
  // no name, so an unknown signature there decodes nothing.
  if (format == PictureFormat::kUnknown) format = byExtension;
  DecodedPicture picture;
  switch (format) {
    case PictureFormat::kJpeg: picture = DecodeJpeg(reader, target, cancel); break;
    case PictureFormat::kGif: {
      std::vector<uint8_t> bytes;
      // The GIF decoder takes over the whole file, since later frames are decoded from it after
      // this call has returned.
      reader.ReadRest(&bytes);
      picture = DecodeGif(std::move(bytes), target, cancel);
      break;
    }
    case PictureFormat::kBmp: picture = DecodeBmp(reader, target, cancel); break;
    case PictureFormat::kUnknown: break;
  }
  // A cancel may come after the decoder's last check, so even a finished picture is dropped here.
  if (Cancelled(cancel)) return {};
  return picture;
}

}  // namespace

PictureFormat SniffFormat(const uint8_t* head, size_t size) {
  if (size >= 2 && head[0] == 0xFF && head[1] == 0xD8) return PictureFormat::kJpeg;
  if (size >= 4 && head[0] == 'G' && head[1] == 'I' && head[2] == 'F' && head[3] == '8') return PictureFormat::kGif;
  if (size >= 2 && head[0] == 'B' && head[1] == 'M') return PictureFormat::kBmp;
  return PictureFormat::kUnknown;
}

PictureFormat FormatFromExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "a.gif/b" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return PictureFormat::kUnknown;
  std::string ext = path.substr(dot + 1);
  // Taken as unsigned char because tolower is undefined for negative values, which bytes of a
  // non-ASCII name can be.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == "jpg" || ext == "jpeg") return PictureFormat::kJpeg;
  if (ext == "gif") return PictureFormat::kGif;
  if (ext == "bmp") return PictureFormat::kBmp;
  return PictureFormat::kUnknown;
}

DecodedPicture DecodePictureBytes(const uint8_t* data, size_t size, QSize target, const std::atomic<bool>* cancel) {
  try {
    MemoryReader reader(data, size);
    return Decode(reader, PictureFormat::kUnknown, target, cancel);
  } catch (...) {
    return {};
  }
}

DecodedPicture DecodePicture(const std::string& path, QSize target, const std::atomic<bool>* cancel) {
  try {
    const int fd = FileReader::OpenRegular(path);
    if (fd < 0) return {};
    // Owns the descriptor from here on and closes it when Decode returns or throws.
    FileReader reader(fd);
    return Decode(reader, FormatFromExtension(path), target, cancel);
  } catch (...) {
    return {};
  }
}

}  // namespace kalivue
