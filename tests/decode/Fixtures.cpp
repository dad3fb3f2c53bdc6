/*
 * Builds small JPEG, GIF and BMP files in memory from callbacks that give a value for each pixel,
 * so that a test knows what a decoder should return. JPEG and GIF go through libjpeg and giflib,
 * while BMP is put together byte by byte, which leaves header size, compression and row order to
 * the caller. The results are plain byte vectors that WriteFile can put on disk. Near compares
 * colours with a tolerance.
 */
#include "Fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>

namespace kalivue::test {

Bytes MakeJpeg(int width, int height, JpegKind kind, const ColourAt& colour, int quality) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  // The error handler must be in place before jpeg_create_compress, which can already report
  // through it. The standard one ends the process on a fatal error, so no return codes are checked
  // below.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null pointer libjpeg allocates the buffer itself and enlarges it as needed. It belongs
  // to the caller, hence the std::free after the copy.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  int components = 3;
  info.in_color_space = JCS_RGB;
  if (kind == JpegKind::kGrey) {
    components = 1;
    info.in_color_space = JCS_GRAYSCALE;
  } else if (kind == JpegKind::kAdobeCmyk) {
    components = 4;
    info.in_color_space = JCS_CMYK;
  }
  info.input_components = components;
  // The defaults depend on in_color_space, which must be set by now; for CMYK they also turn on
  // the Adobe marker. Quality and progression come afterwards, as the defaults would overwrite
  // them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (kind == JpegKind::kProgressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width * components));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      JSAMPLE* p = &row[static_cast<size_t>(x * components)];
      if (kind == JpegKind::kGrey) {
        // Grey takes the lowest byte of the colour, so the callback must put its level there.
        p[0] = static_cast<JSAMPLE>(b);
      } else if (kind == JpegKind::kAdobeCmyk) {
        // Adobe's inverted CMYK: stored values are 255 - ink, with no black ink.
        p[0] = static_cast<JSAMPLE>(r);
        p[1] = static_cast<JSAMPLE>(g);
        p[2] = static_cast<JSAMPLE>(b);
        p[3] = 255;
      } else {
        p[0] = static_cast<JSAMPLE>(r);
        p[1] = static_cast<JSAMPLE>(g);
        p[2] = static_cast<JSAMPLE>(b);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // The address and size are final only after jpeg_finish_compress has flushed the last bytes.
  Bytes bytes(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

namespace {

// giflib calls this for its output; UserData is the vector given to EGifOpen. Returning fewer than
// n bytes would count as a write error.
int WriteBytes(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

}  // namespace

Bytes MakeGif(int screenWidth, int screenHeight, const std::vector<uint32_t>& palette,
              const std::vector<GifFrame>& frames, int loop) {
  Bytes bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, WriteBytes, &error);
  Check(gif != nullptr, "EGifOpen");
  EGifSetGifVersion(gif, true);
  // giflib accepts only colour maps whose size is a power of two. Five colours give a map of
  // eight, and the spare entries stay black.
  int size = 2;
  while (size < static_cast<int>(palette.size())) size *= 2;
  std::vector<GifColorType> colours(static_cast<size_t>(size), GifColorType{0, 0, 0});
  for (size_t i = 0; i < palette.size(); ++i) {
    colours[i] = GifColorType{static_cast<GifByteType>(palette[i] >> 16), static_cast<GifByteType>(palette[i] >> 8),
                              static_cast<GifByteType>(palette[i])};
  }
  ColorMapObject* map = GifMakeMapObject(size, colours.data());
  Check(EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map) == GIF_OK, "screen");
  if (loop >= 0) {
    const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // The loop count follows the leading 1 as two bytes, low byte first: 300 becomes 44 and 1. A
    // negative loop leaves the whole block out.
    const GifByteType count[] = {1, static_cast<GifByteType>(loop & 255), static_cast<GifByteType>(loop >> 8)};
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, sizeof app, app);
    EGifPutExtensionBlock(gif, sizeof count, count);
    EGifPutExtensionTrailer(gif);
  }
  for (const GifFrame& f : frames) {
    // A graphics control block applies to the image after it, so it is written before each frame's
    // descriptor.
    GraphicsControlBlock control{f.disposal, false, f.delayCs, f.transparent};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK, "gcb");
    Check(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, nullptr) == GIF_OK, "desc");
    std::vector<int> order;
    if (f.interlaced) {
      // giflib stores lines in the order they are given, even for an interlaced frame, so the four
      // passes are laid out here. Ten rows go out as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
      const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int p = 0; p < 4; ++p)
        for (int y = start[p]; y < f.height; y += step[p]) order.push_back(y);
    } else {
      for (int y = 0; y < f.height; ++y) order.push_back(y);
    }
    std::vector<GifPixelType> line(static_cast<size_t>(f.width));
    for (int y : order) {
      for (int x = 0; x < f.width; ++x) line[static_cast<size_t>(x)] = static_cast<GifPixelType>(f.index(x, y));
      Check(EGifPutLine(gif, line.data(), f.width) == GIF_OK, "line");
    }
  }
  // Closing writes the end of the file and frees gif. The screen descriptor took its own copy of
  // the map, so this one is freed separately.
  Check(EGifCloseFile(gif, &error) == GIF_OK, "close");
  GifFreeMapObject(map);
  return bytes;
}

namespace {

// BMP numbers are stored low byte first: 0x1234 becomes 34 12 in hexadecimal.
void Put16(Bytes* b, uint32_t v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes* b, uint32_t v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}

Bytes EncodeRle(const BmpSpec& layout, int width, int height, const std::function<uint32_t(int, int)>& value) {
  Bytes out;
  const bool four = layout.compression == 2;
  for (int row = 0; row < height; ++row) {
    const int y = layout.topDown ? row : height - 1 - row;
    for (int x = 0; x < width;) {
      // Writes each stretch of equal pixels as a count and a value. The count must not be 0, which
      // opens an escape code; 300 equal pixels become runs of 254 and 46. With four bits the value
      // fills both halves of the byte.
      const uint32_t v = value(x, y);
      int n = 1;
      while (x + n < width && n < 254 && value(x + n, y) == v) ++n;
      out.push_back(static_cast<uint8_t>(n));
      out.push_back(static_cast<uint8_t>(four ? (v << 4 | v) : v));
      x += n;
    }
    // Zero and zero end a row; zero and one, after the last row, end the picture.
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

}  // namespace

Bytes MakeBmp(const BmpSpec& layout, int width, int height, const std::function<uint32_t(int x, int y)>& value) {
  const bool core = layout.headerSize == 12;
  const bool fields = layout.compression == 3 || layout.compression == 6;
  const size_t paletteBytes = layout.palette.size() * (core ? 3 : 4);
  // Headers under 52 bytes have no room for the colour masks, so these follow the header and push
  // the pixels back by 12 or 16 bytes. Longer headers hold them inside.
  const size_t maskBytes = fields && layout.headerSize < 52 ? (layout.compression == 6 ? 16 : 12) : 0;
  // With a 40-byte header and 256 palette entries this is 14 + 40 + 0 + 1024 = 1078. The parts
  // written below must add up to it.
  const uint32_t offset = static_cast<uint32_t>(14 + layout.headerSize + maskBytes + paletteBytes);

  Bytes pixels;
  if (layout.compression == 1 || layout.compression == 2) {
    pixels = EncodeRle(layout, width, height, value);
  } else {
    // Rows are padded to a multiple of four bytes: five pixels at 24 bits need 15 and take 16.
    const size_t stride = ((static_cast<size_t>(width) * layout.bits + 31) / 32) * 4;
    for (int row = 0; row < height; ++row) {
      const int y = layout.topDown ? row : height - 1 - row;
      Bytes line(stride, 0);
      for (int x = 0; x < width; ++x) {
        const uint32_t v = value(x, y);
        switch (layout.bits) {
          // The leftmost pixel is the highest bit: x = 9 goes to bit 6 of byte 1. Packed pixels
          // are merged with OR, which relies on the line starting as zeros.
          case 1: line[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>((v & 1) << (7 - x % 8)); break;
          case 4: line[static_cast<size_t>(x / 2)] |= static_cast<uint8_t>((v & 15) << (x % 2 ? 0 : 4)); break;
          case 8: line[static_cast<size_t>(x)] = static_cast<uint8_t>(v); break;
          case 16:
            line[static_cast<size_t>(2 * x)] = static_cast<uint8_t>(v);
            line[static_cast<size_t>(2 * x + 1)] = static_cast<uint8_t>(v >> 8);
            break;
          case 24:
            line[static_cast<size_t>(3 * x)] = static_cast<uint8_t>(v);
            line[static_cast<size_t>(3 * x + 1)] = static_cast<uint8_t>(v >> 8);
            line[static_cast<size_t>(3 * x + 2)] = static_cast<uint8_t>(v >> 16);
            break;
          default:
            for (int k = 0; k < 4; ++k) line[static_cast<size_t>(4 * x + k)] = static_cast<uint8_t>(v >> (8 * k));
        }
      }
      pixels.insert(pixels.end(), line.begin(), line.end());
    }
  }

  Bytes b = {'B', 'M'};
  Put32(&b, static_cast<uint32_t>(offset + pixels.size()));
  Put32(&b, 0);
  Put32(&b, offset);
  Put32(&b, static_cast<uint32_t>(layout.headerSize));
  if (core) {
    Put16(&b, static_cast<uint32_t>(width));
    Put16(&b, static_cast<uint32_t>(height));
    Put16(&b, 1);
    Put16(&b, static_cast<uint32_t>(layout.bits));
  } else {
    Put32(&b, static_cast<uint32_t>(width));
    // A negative height is how the file says that its rows run from the top down.
    Put32(&b, static_cast<uint32_t>(layout.topDown ? -height : height));
    Put16(&b, 1);
    Put16(&b, static_cast<uint32_t>(layout.bits));
    Put32(&b, layout.compression);
    Put32(&b, static_cast<uint32_t>(pixels.size()));
    Put32(&b, 2835);
    Put32(&b, 2835);
    Put32(&b, static_cast<uint32_t>(layout.palette.size()));
    Put32(&b, 0);
    if (layout.headerSize >= 52) {
      for (int k = 0; k < (layout.headerSize >= 56 ? 4 : 3); ++k) Put32(&b, layout.masks[static_cast<size_t>(k)]);
    }
    // Fills the rest of a longer header with zeros: for 124 bytes the 70 written so far, with four
    // masks, grow to 138.
    b.resize(14 + static_cast<size_t>(layout.headerSize), 0);
  }
  for (size_t k = 0; k < maskBytes / 4; ++k) Put32(&b, layout.masks[k]);
  for (uint32_t c : layout.palette) {
    b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(c >> 8));
    b.push_back(static_cast<uint8_t>(c >> 16));
    if (!core) b.push_back(0);
  }
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

std::string WriteFile(const std::string& folder, const std::string& name, const Bytes& bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Compares the three low bytes one by one and ignores the top byte. The limit itself still passes:
// 0x102030 and 0x122030 are near with a tolerance of 2.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 255), cb = static_cast<int>((b >> shift) & 255);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

}  // namespace kalivue::test
