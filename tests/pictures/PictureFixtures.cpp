/*
 * Builds BMP, JPEG and GIF files in memory from small layout structs and returns their bytes as
 * strings, with two helpers that move such bytes to and from disk. BMP fields are appended one by
 * one in little-endian order, so their order in the code is the file format itself. JPEG and GIF
 * go through libjpeg and giflib, whose calls have to follow a fixed sequence from setup to close.
 * Noise comes from generators with fixed seeds, so one layout gives the same pixels on each run.
 */
#include "PictureFixtures.h"

#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace kalivue::fixtures {

namespace {

// Low byte first, as BMP stores its numbers: 0x0A28 becomes 28 0A. Bits above the lowest 16 are
// dropped.
void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// Runs of at most 255 pixels per row, then end of line; end of bitmap last.
std::string RleData(std::int32_t width, std::int32_t rows, bool fourBits) {
  std::string data;
  for (std::int32_t y = 0; y < rows; ++y) {
    for (std::int32_t left = width; left > 0;) {
      // A row of 300 pixels becomes runs of 254 and 46. The count is never 0, which matters
      // because a zero count byte starts an escape in RLE data.
      const int run = left > 254 ? 254 : left;
      data += static_cast<char>(run);
      // In RLE4 the byte holds two pixels that alternate along the run, here colours 1 and 2; in
      // RLE8 it is one colour, taken from the row number.
      data += static_cast<char>(fourBits ? 0x12 : y & 0xFF);
      left -= run;
    }
    data += '\0';
    data += '\0';
  }
  data += '\0';
  data += '\1';
  return data;
}

}  // namespace

std::string MakeBmp(const BmpSpec& layout) {
  // A negative height only means that the rows are stored from the top down, so the pixel data is
  // sized by its absolute value while the header keeps the sign.
  const std::uint32_t rows = layout.height < 0 ? -layout.height : layout.height;
  const bool rle = layout.compression == 1 || layout.compression == 2;
  std::string pixels;
  if (rle) {
    pixels = RleData(layout.width, static_cast<std::int32_t>(rows), layout.compression == 2);
  } else {
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) /
    // 32 * 4 gives 16 bytes, not 15. The 64-bit arithmetic keeps a large width from overflowing.
    const std::uint64_t stride = (std::uint64_t(layout.width) * layout.bits + 31) / 32 * 4;
    pixels.assign(stride * rows, '\0');
  }
  std::uint32_t colors = layout.colorsUsed;
  // In a palette image 0 colours used stands for the full table, 16 entries at 4 bits. The header
  // further down still gets the 0 as it was asked for.
  if (layout.bits <= 8 && colors == 0) colors = 1u << layout.bits;
  const std::uint32_t entry = layout.headerSize == 12 ? 3 : 4;
  // Masks stand apart only behind a 40-byte header, three for compression 3 and four for
  // compression 6; longer headers contain them.
  const std::uint32_t masks = layout.headerSize == 40 && layout.compression == 3
                                  ? 12
                                  : (layout.headerSize == 40 && layout.compression == 6 ? 16 : 0);
  // The pixels start after all the tables: 54 for a plain 24-bit file, 54 + 256 * 4 = 1078 for 8
  // bits with a full palette. It must agree with what is appended below.
  const std::uint32_t offBits = 14 + layout.headerSize + masks + colors * entry;

  std::string out = "BM";
  Put32(out, offBits + static_cast<std::uint32_t>(pixels.size()));
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, layout.headerSize);
  // The 12-byte header has 16-bit dimensions, while the others have 32-bit ones.
  if (layout.headerSize == 12) {
    Put16(out, static_cast<std::uint32_t>(layout.width));
    Put16(out, static_cast<std::uint32_t>(layout.height));
    Put16(out, layout.planes);
    Put16(out, layout.bits);
  } else {
    Put32(out, static_cast<std::uint32_t>(layout.width));
    Put32(out, static_cast<std::uint32_t>(layout.height));
    Put16(out, layout.planes);
    Put16(out, layout.bits);
    if (layout.headerSize >= 40) {
      Put32(out, layout.compression);
      Put32(out, rle ? static_cast<std::uint32_t>(pixels.size()) : 0);
      Put32(out, 2835);
      Put32(out, 2835);
      Put32(out, layout.colorsUsed);
      Put32(out, 0);
      if (layout.headerSize >= 52) {  // masks, then v4's colour space and v5's profile
        Put32(out, 0xF800);
        Put32(out, 0x07E0);
        Put32(out, 0x001F);
      }
    }
    // Fills the header up to its declared size with zeros. For 124 bytes, 66 have been written by
    // now and the string grows to 138; for 40 it already has its 54 and stays as it is.
    out.resize(14 + layout.headerSize, '\0');
  }
  if (masks >= 12) {
    Put32(out, 0xF800);
    Put32(out, 0x07E0);
    Put32(out, 0x001F);
  }
  if (masks == 16) Put32(out, 0);
  for (std::uint32_t i = 0; i < colors; ++i) {
    for (std::uint32_t k = 0; k < entry; ++k) out += static_cast<char>(i * 37 + k);
  }
  return out + pixels;
}

std::string MakeJpeg(const JpegSpec& layout) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The standard error manager prints its message and exits the process, which is why no failure
  // is handled below.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates one itself and grows it as needed. The pointer and the
  // size are final only after jpeg_finish_compress, and the caller has to free the buffer.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(layout.width);
  info.image_height = static_cast<JDIMENSION>(layout.height);
  info.input_components = layout.components;
  info.in_color_space = layout.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the input colour space set above, and they would overwrite the quality
  // and the progressive script if these came first.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, layout.quality, TRUE);
  if (layout.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // Extra markers are accepted only between the start of compression and the first scanline. A
  // segment holds at most 65533 bytes of data.
  if (layout.metadataBytes > 0) {
    std::vector<JOCTET> metadata(layout.metadataBytes, 0x5A);
    std::memcpy(metadata.data(), "Exif\0\0", layout.metadataBytes < 6 ? layout.metadataBytes : 6);
    jpeg_write_marker(&info, JPEG_APP0 + 1, metadata.data(), static_cast<unsigned>(metadata.size()));
  }
  std::vector<JSAMPLE> row(static_cast<std::size_t>(layout.width) * layout.components);
  std::minstd_rand random(7);
  while (info.next_scanline < info.image_height) {
    const unsigned y = info.next_scanline;
    for (std::size_t x = 0; x < row.size(); ++x) {
      unsigned v = static_cast<unsigned>(x + y * 3);
      if (layout.noise) v += random() % 64;
      row[x] = static_cast<JSAMPLE>(v & 0xFF);
    }
    JSAMPROW rows[1] = {row.data()};
    // Writing a row advances next_scanline, which is what ends the loop.
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Copied before the free below, as destroying the compressor does not release this buffer.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

namespace {

// giflib calls this for each piece of output and takes a count smaller than the one it passed as a
// write error. UserData is the string given to EGifOpen.
int AppendToString(GifFileType* gif, const GifByteType* bytes, int size) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), size);
  return size;
}

void Check(int result, const char* what) {
  if (result == GIF_ERROR) throw std::runtime_error(std::string("giflib failed: ") + what);
}

}  // namespace

std::string MakeGif(const GifSpec& layout) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendToString, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpen failed");
  // Has to come before the screen descriptor, because that call writes the signature with the
  // version in it.
  EGifSetGifVersion(gif, !layout.gif87);
  GifColorType palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
  ColorMapObject* global = GifMakeMapObject(256, palette);
  // The same palette serves either as the global table or as each frame's local one. giflib keeps
  // copies, so it is freed here once the frames are written.
  Check(EGifPutScreenDesc(gif, layout.screenWidth, layout.screenHeight, 8, 0, layout.localColorMap ? nullptr : global),
        "screen");
  if (layout.extensions) {
    Check(EGifPutComment(gif, "made for a test"), "comment");
    Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop leader");
    Check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), "loop name");
    const unsigned char loop[3] = {1, 0, 0};
    Check(EGifPutExtensionBlock(gif, 3, loop), "loop count");
    Check(EGifPutExtensionTrailer(gif), "loop trailer");
  }
  const int w = layout.frameWidth > 0 ? layout.frameWidth : layout.screenWidth;
  const int h = layout.frameHeight > 0 ? layout.frameHeight : layout.screenHeight;
  std::vector<GifPixelType> line(static_cast<std::size_t>(w));
  std::minstd_rand random(11);
  for (int frame = 0; frame < layout.frames; ++frame) {
    if (layout.extensions) {
      const unsigned char control[4] = {0x04, 10, 0, 0};  // 100 ms
      Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), "frame delay");
    }
    Check(EGifPutImageDesc(gif, 0, 0, w, h, false, layout.localColorMap ? global : nullptr), "image");
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Blocks of 4 by 4 pixels share a colour and each frame shifts it by 16: x 9, y 5 in frame
        // 1 gives 2 + 1 + 16 = 19. The noise breaks up the blocks, so LZW compresses them badly.
        unsigned v = static_cast<unsigned>(x / 4 + y / 4 + frame * 16);
        if (layout.noise) v += random() % 8;
        line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(v & 0xFF);
      }
      Check(EGifPutLine(gif, line.data(), w), "line");
    }
  }
  GifFreeMapObject(global);
  // Closing writes the trailer byte, so the string is a complete GIF only after this call.
  if (EGifCloseFile(gif, &error) == GIF_ERROR) throw std::runtime_error("EGifCloseFile failed");
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kalivue::fixtures
