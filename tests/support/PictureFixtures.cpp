// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureFixtures.h"

#include <gif_lib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>

// jpeglib.h uses FILE and size_t without declaring them.
#include <cstdio>

#include <jpeglib.h>

namespace kalivue::fixtures {

namespace {

// Builds BMP, Exif, JPEG and GIF bytes in memory and moves such bytes to and from files. BMP and
// Exif fields are appended one by one; JPEG goes through libjpeg and most GIFs through giflib,
// while a GIF with a wide code size is compressed by the LZW encoder here. The short forms of
// MakeBmp and MakeJpeg fill in a layout and hand it to the full ones, and both forms of MakeGif
// end in WriteGif. Pixels come from callbacks asked for (x, y), with y = 0 the top row whatever
// the order in the file.
void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first, so 0x11223344 is appended as 44 33 22 11.
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// Runs of equal values, at most 254 pixels each, then end of line; end of
// bitmap last. Rows in file order.
std::string EncodeRle(const BmpSpec& layout, int rows, const PixelAt& value) {
  std::string out;
  const bool four = layout.compression == 2;
  for (int row = 0; row < rows; ++row) {
    // A positive height stores the bottom row first: of 3 rows, file row 0 asks for y = 2.
    const int y = layout.height < 0 ? row : rows - 1 - row;
    for (int x = 0; x < layout.width;) {
      // The pixel that ends one run is asked for again as the start of the next, so the callback
      // must give the same answer both times.
      const std::uint32_t v = value(x, y);
      int n = 1;
      while (x + n < layout.width && n < 254 && value(x + n, y) == v) ++n;
      out += static_cast<char>(n);
      // An RLE4 byte holds two alternating pixels, so a run of one index needs it in both halves:
      // index 5 gives 0x55.
      out += static_cast<char>(four ? (v << 4 | v) : v);
      x += n;
    }
    out += '\0';
    out += '\0';
  }
  out += '\0';
  out += '\1';
  return out;
}

std::string RawRows(const BmpSpec& layout, int rows, const PixelAt& value) {
  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31)
  // / 32 * 4 = 16 bytes.
  const std::size_t stride = (static_cast<std::size_t>(layout.width) * layout.bits + 31) / 32 * 4;
  std::string pixels(stride * static_cast<std::size_t>(rows), '\0');
  if (!layout.pixel) return pixels;
  for (int row = 0; row < rows; ++row) {
    const int y = layout.height < 0 ? row : rows - 1 - row;
    char* line = &pixels[stride * static_cast<std::size_t>(row)];
    for (int x = 0; x < layout.width; ++x) {
      const std::uint32_t v = value(x, y);
      switch (layout.bits) {
        // The leftmost pixel takes the highest bit: x = 0 shifts by 7, x = 7 by 0, and x = 8 opens
        // the next byte. OR is enough because the buffer starts out zero.
        case 1: line[x / 8] = static_cast<char>(line[x / 8] | (v & 1) << (7 - x % 8)); break;
        // An even x takes the high half of the byte, an odd x the low half.
        case 4: line[x / 2] = static_cast<char>(line[x / 2] | (v & 15) << (x % 2 ? 0 : 4)); break;
        case 8: line[x] = static_cast<char>(v); break;
        case 16:
          for (int k = 0; k < 2; ++k) line[2 * x + k] = static_cast<char>(v >> (8 * k));
          break;
        case 24:
          // Low byte first, which turns 0xRRGGBB into the file's order of blue, green, red.
          for (int k = 0; k < 3; ++k) line[3 * x + k] = static_cast<char>(v >> (8 * k));
          break;
        default:
          for (int k = 0; k < 4; ++k) line[4 * x + k] = static_cast<char>(v >> (8 * k));
      }
    }
  }
  return pixels;
}

}  // namespace

std::string MakeBmp(const BmpSpec& layout) {
  const int rows = layout.height < 0 ? -layout.height : layout.height;
  const PixelAt value = layout.pixel ? layout.pixel : [](int, int) { return 0u; };
  const bool rle = layout.compression == 1 || layout.compression == 2;
  const std::string pixels = rle ? EncodeRle(layout, rows, value) : RawRows(layout, rows, value);

  // The 12-byte header differs twice: its width and height are 16-bit fields, and its palette
  // entries have three bytes instead of four.
  const bool core = layout.headerSize == 12;
  const bool fields = layout.compression == 3 || layout.compression == 6;
  std::vector<std::uint32_t> palette = layout.palette;
  if (palette.empty() && layout.bits <= 8) {
    // Entry 1 becomes the bytes 37, 38, 39. From entry 7 on, i * 37 passes 255 and its high bits
    // are ORed into the next byte; the result is still the same on every run.
    const std::uint32_t count = layout.colorsUsed != 0 ? layout.colorsUsed : 1u << layout.bits;
    for (std::uint32_t i = 0; i < count; ++i) palette.push_back((i * 37) | (i * 37 + 1) << 8 | (i * 37 + 2) << 16);
  }
  // Counts the caller's palette, not the made-up one. A made-up full palette thus leaves 0 here,
  // which in a BMP header stands for 2^bits colours.
  const std::uint32_t colorsUsed =
      layout.colorsUsed != 0 ? layout.colorsUsed : static_cast<std::uint32_t>(layout.palette.size());
  const std::uint32_t entry = core ? 3 : 4;
  // Masks stand between header and palette just for the 40-byte header; from 52 bytes on they are
  // fields of the header itself.
  const std::uint32_t maskBytes = fields && layout.headerSize == 40 ? (layout.compression == 6 ? 16 : 12) : 0;
  // Must add up to what is written before the pixels. A 16-bit picture with a 40-byte header,
  // compression 3 and no palette gives 14 + 40 + 12 + 0 = 66.
  const auto offBits = static_cast<std::uint32_t>(14 + layout.headerSize + maskBytes + palette.size() * entry);

  std::string out = "BM";
  Put32(out, offBits + static_cast<std::uint32_t>(pixels.size()));
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, static_cast<std::uint32_t>(layout.headerSize));
  if (core) {
    Put16(out, static_cast<std::uint32_t>(layout.width));
    Put16(out, static_cast<std::uint32_t>(layout.height));
    Put16(out, static_cast<std::uint32_t>(layout.planes));
    Put16(out, static_cast<std::uint32_t>(layout.bits));
  } else {
    Put32(out, static_cast<std::uint32_t>(layout.width));
    // The sign is kept, as it tells a reader the row order: -3 is written as 0xFFFFFFFD.
    Put32(out, static_cast<std::uint32_t>(layout.height));
    Put16(out, static_cast<std::uint32_t>(layout.planes));
    Put16(out, static_cast<std::uint32_t>(layout.bits));
    if (layout.headerSize >= 40) {
      Put32(out, layout.compression);
      Put32(out, static_cast<std::uint32_t>(pixels.size()));
      Put32(out, 2835);
      Put32(out, 2835);
      Put32(out, colorsUsed);
      Put32(out, 0);
      // Masks, then v4's colour space and v5's profile.
      for (int k = 0; k < (layout.headerSize >= 56 ? 4 : layout.headerSize >= 52 ? 3 : 0); ++k)
        Put32(out, layout.masks[static_cast<std::size_t>(k)]);
    }
    // Zero-fills longer headers up to the size they declare, which offBits counts on: of 108
    // bytes, 56 are written above and 52 are filled here.
    out.resize(14 + static_cast<std::size_t>(layout.headerSize), '\0');
  }
  for (std::uint32_t k = 0; k < maskBytes / 4; ++k) Put32(out, layout.masks[k]);
  for (std::uint32_t c : palette) {
    out += static_cast<char>(c);
    out += static_cast<char>(c >> 8);
    out += static_cast<char>(c >> 16);
    if (!core) out += '\0';
  }
  return out + pixels;
}

std::string MakeBmp(BmpSpec layout, int width, int height, PixelAt pixel) {
  layout.width = width;
  layout.height = layout.height < 0 ? -height : height;
  layout.pixel = std::move(pixel);
  return MakeBmp(layout);
}

std::string MakeExif(const ExifSpec& layout) {
  // The length is given because the literal contains NULs; without it the string would end after
  // "Exif".
  std::string out("Exif\0\0", 6);
  const auto u16 = [&](std::uint32_t v) {
    const char high = static_cast<char>((v >> 8) & 0xFF), low = static_cast<char>(v & 0xFF);
    out += layout.bigEndian ? high : low;
    out += layout.bigEndian ? low : high;
  };
  // The halves follow the byte order too: 0x11223344 comes out as 11 22 33 44 in big-endian and 44
  // 33 22 11 in little-endian.
  const auto u32 = [&](std::uint32_t v) {
    u16(layout.bigEndian ? v >> 16 : v & 0xFFFF);
    u16(layout.bigEndian ? v & 0xFFFF : v >> 16);
  };
  out += layout.bigEndian ? "MM" : "II";
  u16(42);
  // Offsets count from "II" or "MM", not from "Exif". The mark, the 42 and this field take 2 + 2 +
  // 4 bytes, so 8 points at the entry count below, which is written there whatever ifdOffset says.
  u32(layout.ifdOffset);
  const bool dated = !layout.dateTaken.empty();
  u16(layout.entries + (dated ? 1 : 0));
  u16(0x010F), u16(2), u32(4), out.append("ABC\0", 4);  // Make, an ASCII value held in the entry
  u16(0x0112), u16(layout.type), u32(layout.count);
  // Each branch writes four bytes, so the entry stays twelve bytes long for any type; a shorter
  // value comes first and zeros fill the rest.
  if (layout.type == 4 || layout.type == 9) {
    u32(layout.value);
  } else if (layout.type == 1 || layout.type == 6) {
    out += static_cast<char>(layout.value & 0xFF);
    out.append(3, '\0');
  } else {
    u16(layout.value), u16(0);
  }
  // IFD0 (three entries) right after the TIFF header, the Exif IFD (one
  // entry) after it, then the date's twenty bytes.
  constexpr std::uint32_t kExifIfd = 8 + 2 + 3 * 12 + 4, kDate = kExifIfd + 2 + 12 + 4;
  // kExifIfd comes to 50 and kDate to 68. Both follow the bytes as laid down, so they hold even
  // when layout.entries or layout.ifdOffset is made wrong.
  if (dated) u16(0x8769), u16(4), u32(1), u32(kExifIfd);
  u32(layout.nextIfd);
  if (dated) {
    u16(1);
    u16(0x9003), u16(2), u32(20), u32(kDate);
    u32(0);
    std::string date = layout.dateTaken;
    // The entry above declares twenty bytes: nineteen characters and a NUL. A shorter date is
    // padded with spaces and a longer one cut, to keep to that count.
    date.resize(19, ' ');
    out.append(date).append(1, '\0');
  }
  return out;
}

std::string MakeJpeg(const JpegSpec& layout) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // Has to be set before jpeg_create_compress, which may already report errors. The standard
  // handler prints a fatal error and exits the process, so a bad layout does not come back as an
  // exception.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // libjpeg allocates this buffer and replaces it as the data grows. Pointer and size are final
  // after jpeg_finish_compress, and the memory is then the caller's to free, once it has been
  // copied.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(layout.width);
  info.image_height = static_cast<JDIMENSION>(layout.height);
  int components = 3;
  info.in_color_space = JCS_RGB;
  if (layout.colours == JpegColours::kGrey) {
    components = 1;
    info.in_color_space = JCS_GRAYSCALE;
  } else if (layout.colours == JpegColours::kAdobeCmyk) {
    components = 4;
    info.in_color_space = JCS_CMYK;
  }
  info.input_components = components;
  // Reads in_color_space, so that must be set by now, and resets the coding parameters, so quality
  // and progression must come after it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, layout.quality, TRUE);
  if (layout.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // Markers may be written just here, after jpeg_start_compress and before the first scanline.
  // libjpeg takes at most 65533 bytes in one.
  if (!layout.exif.empty()) {
    jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(layout.exif.data()),
                      static_cast<unsigned>(layout.exif.size()));
  }
  if (layout.metadataBytes > 0) {
    std::vector<JOCTET> metadata(layout.metadataBytes, 0x5A);
    // A size below six cuts the identifier short: 4 bytes give just "Exif".
    std::memcpy(metadata.data(), "Exif\0\0", layout.metadataBytes < 6 ? layout.metadataBytes : 6);
    jpeg_write_marker(&info, JPEG_APP0 + 1, metadata.data(), static_cast<unsigned>(metadata.size()));
  }
  std::vector<JSAMPLE> row(static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(components));
  // The fixed seed makes a noisy picture the same on every run.
  std::minstd_rand random(7);
  // jpeg_write_scanlines advances next_scanline, which serves as loop counter and as y.
  while (info.next_scanline < info.image_height) {
    const unsigned y = info.next_scanline;
    if (!layout.colour) {
      // Here x counts samples, not pixels, so the components of one pixel differ by one. Sample 10
      // of row 2 is 10 + 2 * 3 = 16, plus 0 to 63 with noise, wrapping past 255.
      for (std::size_t x = 0; x < row.size(); ++x) {
        unsigned v = static_cast<unsigned>(x + y * 3);
        if (layout.noise) v += random() % 64;
        row[x] = static_cast<JSAMPLE>(v & 0xFF);
      }
    }
    for (int x = 0; layout.colour && x < layout.width; ++x) {
      const std::uint32_t c = layout.colour(x, static_cast<int>(y));
      JSAMPLE* p = &row[static_cast<std::size_t>(x * components)];
      if (layout.colours == JpegColours::kGrey) {
        p[0] = static_cast<JSAMPLE>(c & 255);
        continue;
      }
      // Adobe's inverted CMYK stores 255 - ink: the colour itself, with no black ink.
      for (int k = 0; k < 3; ++k) p[k] = static_cast<JSAMPLE>((c >> (16 - 8 * k)) & 255);
      if (components == 4) p[3] = 255;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

std::string MakeJpeg(int width, int height, JpegKind kind, PixelAt colour, int quality) {
  JpegSpec layout{.width = width, .height = height, .quality = quality, .colour = std::move(colour)};
  layout.progressive = kind == JpegKind::kProgressive;
  if (kind == JpegKind::kGrey) layout.colours = JpegColours::kGrey;
  if (kind == JpegKind::kAdobeCmyk) layout.colours = JpegColours::kAdobeCmyk;
  return MakeJpeg(layout);
}

namespace {

// giflib's output callback: UserData is the string given to EGifOpen. Returning the full size
// reports success; giflib takes a smaller number as a failed write.
int AppendToString(GifFileType* gif, const GifByteType* bytes, int size) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  return size;
}

void Check(int result, const char* what) {
  if (result == GIF_ERROR) throw std::runtime_error(std::string("giflib failed: ") + what);
}

// MakeGif for a GifSpec sets these from its layout; the form that is given frames keeps the
// defaults.
struct GifOptions {
  bool comment = false;
  bool controlBlocks = true;  // a graphic control block before each frame
  bool localColorMap = false;
  bool gif87 = false;
};

std::string WriteGif(int screenWidth, int screenHeight, const std::vector<std::uint32_t>& palette,
                     const std::vector<GifFrame>& frames, int loop, const GifOptions& options) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendToString, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpen failed");
  // Has to come before EGifPutScreenDesc, which writes the version at the head of the file.
  EGifSetGifVersion(gif, !options.gif87);
  // A GIF colour table holds a power of two of entries, at least 2: a palette of 5 gets 8, the
  // last three black.
  int size = 2;
  while (size < static_cast<int>(palette.size())) size *= 2;
  std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < palette.size(); ++i) {
    colours[i] = GifColorType{static_cast<GifByteType>(palette[i] >> 16), static_cast<GifByteType>(palette[i] >> 8),
                              static_cast<GifByteType>(palette[i])};
  }
  ColorMapObject* map = GifMakeMapObject(size, colours.data());
  // The same map is used either way: here as the global table, or with localColorMap at each
  // frame's descriptor instead.
  Check(EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, options.localColorMap ? nullptr : map), "screen");
  if (options.comment) Check(EGifPutComment(gif, "made for a test"), "comment");
  if (loop >= 0) {
    // A sub-block number, then the count with its low byte first: 300 is written as 1, 44, 1. A
    // count of 0 means repeating without end.
    const GifByteType count[] = {1, static_cast<GifByteType>(loop & 255), static_cast<GifByteType>(loop >> 8)};
    Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop leader");
    Check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), "loop name");
    Check(EGifPutExtensionBlock(gif, sizeof count, count), "loop count");
    Check(EGifPutExtensionTrailer(gif), "loop trailer");
  }
  for (const GifFrame& f : frames) {
    if (options.controlBlocks) {
      // Applies to the image that follows it, so it must be written just before that image's
      // descriptor. A transparent index of -1 means none.
      GraphicsControlBlock control{f.disposal, false, f.delayCs, f.transparent};
      GifByteType extension[4];
      const std::size_t length = EGifGCBToExtension(&control, extension);
      Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension), "gcb");
    }
    Check(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, options.localColorMap ? map : nullptr),
          "image");
    std::vector<int> order;
    if (f.interlaced) {
      // giflib stores lines in the order it gets them, so the four interlace passes are laid out
      // here. Ten rows go out as 0 8, 4, 2 6, 1 3 5 7 9.
      const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int p = 0; p < 4; ++p)
        for (int y = start[p]; y < f.height; y += step[p]) order.push_back(y);
    } else {
      for (int y = 0; y < f.height; ++y) order.push_back(y);
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(f.width));
    for (int y : order) {
      for (int x = 0; x < f.width; ++x) line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(f.index(x, y));
      Check(EGifPutLine(gif, line.data(), f.width), "line");
    }
  }
  // giflib made its own copies of the map, so this one is freed separately.
  GifFreeMapObject(map);
  // Closing writes the GIF's trailer through the callback, so `out` is complete only after it.
  if (EGifCloseFile(gif, &error) == GIF_ERROR) throw std::runtime_error("EGifCloseFile failed");
  return out;
}

}  // namespace

std::string MakeGif(const GifSpec& layout) {
  std::vector<std::uint32_t> palette;
  // Neighbouring entries differ in all three channels: entry 40 is red 40, green 215 and blue 280
  // & 255 = 24.
  for (std::uint32_t i = 0; i < 256; ++i) palette.push_back(i << 16 | (255 - i) << 8 | ((i * 7) & 255));
  const int w = layout.frameWidth > 0 ? layout.frameWidth : layout.screenWidth;
  const int h = layout.frameHeight > 0 ? layout.frameHeight : layout.screenHeight;
  // One generator for all frames, so that noisy frames differ.
  auto random = std::make_shared<std::minstd_rand>(11);
  std::vector<GifFrame> frames;
  for (int frame = 0; frame < layout.frames; ++frame) {
    // Blocks of four by four pixels form a diagonal gradient that moves by 16 a frame: pixel (8,
    // 4) of frame 2 gets 2 + 1 + 32 = 35. Without noise, frame 16 looks like frame 0 again, as 256
    // wraps to 0.
    GifFrame f{0, 0, w, h, [frame, random, noise = layout.noise](int x, int y) {
                 unsigned v = static_cast<unsigned>(x / 4 + y / 4 + frame * 16);
                 if (noise) v += (*random)() % 8;
                 return static_cast<int>(v & 0xFF);
               }};
    f.disposal = 1;
    frames.push_back(std::move(f));
  }
  const GifOptions options{.comment = layout.extensions,
                           .controlBlocks = layout.extensions,
                           .localColorMap = layout.localColorMap,
                           .gif87 = layout.gif87};
  return WriteGif(layout.screenWidth, layout.screenHeight, palette, frames, layout.extensions ? 0 : -1, options);
}

std::string MakeGif(int screenWidth, int screenHeight, const std::vector<std::uint32_t>& palette,
                    const std::vector<GifFrame>& frames, int loop) {
  return WriteGif(screenWidth, screenHeight, palette, frames, loop, {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string WriteFile(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder + "/" + name;
  WriteFile(path, bytes);
  return path;
}

// Read as binary, so the bytes come back unchanged. An empty file gives an empty string; one that
// cannot be opened throws.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// GIF's LZW, as giflib and browsers read it: after each code the table
// grows by one (the decoder learns that entry one code later), codes widen
// when the table's last code needs another bit, and a clear follows the
// code that fills the table.
std::string LzwCompress(int codeSize, const std::vector<int>& indexes) {
  // Codes below `clear` are the indexes themselves, clear + 1 ends the data, and table entries
  // follow. With codeSize 2, clear is 4, the end is 5, the first entry is 6 and codes start 3 bits
  // wide.
  const int clear = 1 << codeSize;
  int width = codeSize + 1;
  int last = clear + 1;  // the table's last code
  std::map<std::pair<int, int>, int> table;
  std::string data;
  std::uint32_t bits = 0;
  int count = 0;
  const auto put = [&](int code) {
    // Codes are packed from the lowest bit up. At most 7 bits stay behind between calls, so with a
    // 12-bit code 19 are in use and 32 suffice.
    bits |= static_cast<std::uint32_t>(code) << count;
    for (count += width; count >= 8; count -= 8, bits >>= 8) data += static_cast<char>(bits & 0xFF);
  };
  // False when the table was full and is cleared.
  const auto grow = [&] {
    ++last;
    // With 3-bit codes, entry 8 is the first that does not fit, so the code after it takes 4 bits.
    // The width stops at 12, GIF's limit.
    if (last == 1 << width && width < 12) ++width;
    if (last < 4095) return true;
    // The clear code goes out at the old width, which the decoder still reads by; only then may
    // the width be reset.
    put(clear);
    width = codeSize + 1;
    last = clear + 1;
    table.clear();
    return false;
  };
  put(clear);
  int prefix = indexes.empty() ? 0 : indexes[0];
  for (std::size_t i = 1; i < indexes.size(); ++i) {
    // Looks for a longer known run before sending anything. With codeSize 2, the indexes 1 1 1 1
    // give the codes 4 (clear), 1, 6 (the pair 1 1), 1, 5 (end).
    const auto found = table.find({prefix, indexes[i]});
    if (found != table.end()) {
      prefix = found->second;
      continue;
    }
    put(prefix);
    // After a clear the new entry must not be stored, or it would take a number in a table the
    // decoder has just emptied.
    if (grow()) table[{prefix, indexes[i]}] = last;
    prefix = indexes[i];
  }
  put(prefix);
  // The decoder counts the last code too, so the end code may need a wider width: in the example
  // above it takes 4 bits, not 3.
  grow();
  put(clear + 1);
  // The last bits fill up a byte with zeros above them.
  if (count > 0) data += static_cast<char>(bits & 0xFF);
  return data;
}

}  // namespace

std::string MakeWideCodeGif(int width, int height, int codeSize, const std::vector<std::uint32_t>& palette,
                            const std::function<int(int x, int y)>& index) {
  // The smallest table that holds the palette, from 2 to 256 entries: 5 colours need 3 bits, and
  // the loop below fills the other three entries with black.
  int tableBits = 1;
  while ((1u << tableBits) < palette.size() && tableBits < 8) ++tableBits;
  std::string out = "GIF89a";
  Put16(out, static_cast<std::uint32_t>(width));
  Put16(out, static_cast<std::uint32_t>(height));
  out += static_cast<char>(0x80 | (tableBits - 1));  // a global colour table of 2^tableBits entries
  out += '\0';
  out += '\0';
  for (int i = 0; i < 1 << tableBits; ++i) {
    const std::uint32_t c = static_cast<std::size_t>(i) < palette.size() ? palette[static_cast<std::size_t>(i)] : 0;
    out += static_cast<char>(c >> 16 & 0xFF);
    out += static_cast<char>(c >> 8 & 0xFF);
    out += static_cast<char>(c & 0xFF);
  }
  out += ',';
  Put32(out, 0);  // left, top
  Put16(out, static_cast<std::uint32_t>(width));
  Put16(out, static_cast<std::uint32_t>(height));
  out += '\0';
  out += static_cast<char>(codeSize);

  std::vector<int> indexes;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) indexes.push_back(index(x, y));
  const std::string data = LzwCompress(codeSize, indexes);
  // GIF data comes in sub-blocks with a one-byte length, hence 255 at most: 600 bytes become 255,
  // 255 and 90. The zero byte after the loop ends the chain.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::string block = data.substr(at, 255);
    out += static_cast<char>(block.size());
    out += block;
  }
  out += '\0';
  out += ';';
  return out;
}

}  // namespace kalivue::fixtures
