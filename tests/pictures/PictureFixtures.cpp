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
      const int run = left > 254 ? 254 : left;
      data += static_cast<char>(run);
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

std::string MakeBmp(const BmpSpec& spec) {
  const std::uint32_t rows = spec.height < 0 ? -spec.height : spec.height;
  const bool rle = spec.compression == 1 || spec.compression == 2;
  std::string pixels;
  if (rle) {
    pixels = RleData(spec.width, static_cast<std::int32_t>(rows), spec.compression == 2);
  } else {
    const std::uint64_t stride = (std::uint64_t(spec.width) * spec.bits + 31) / 32 * 4;
    pixels.assign(stride * rows, '\0');
  }
  std::uint32_t colors = spec.colorsUsed;
  if (spec.bits <= 8 && colors == 0) colors = 1u << spec.bits;
  const std::uint32_t entry = spec.headerSize == 12 ? 3 : 4;
  const std::uint32_t masks =
      spec.headerSize == 40 && spec.compression == 3 ? 12 : (spec.headerSize == 40 && spec.compression == 6 ? 16 : 0);
  const std::uint32_t offBits = 14 + spec.headerSize + masks + colors * entry;

  std::string out = "BM";
  Put32(out, offBits + static_cast<std::uint32_t>(pixels.size()));
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, spec.headerSize);
  if (spec.headerSize == 12) {
    Put16(out, static_cast<std::uint32_t>(spec.width));
    Put16(out, static_cast<std::uint32_t>(spec.height));
    Put16(out, spec.planes);
    Put16(out, spec.bits);
  } else {
    Put32(out, static_cast<std::uint32_t>(spec.width));
    Put32(out, static_cast<std::uint32_t>(spec.height));
    Put16(out, spec.planes);
    Put16(out, spec.bits);
    if (spec.headerSize >= 40) {
      Put32(out, spec.compression);
      Put32(out, rle ? static_cast<std::uint32_t>(pixels.size()) : 0);
      Put32(out, 2835);
      Put32(out, 2835);
      Put32(out, spec.colorsUsed);
      Put32(out, 0);
      if (spec.headerSize >= 52) {  // masks, then v4's colour space and v5's profile
        Put32(out, 0xF800);
        Put32(out, 0x07E0);
        Put32(out, 0x001F);
      }
    }
    out.resize(14 + spec.headerSize, '\0');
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

std::string MakeJpeg(const JpegSpec& spec) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(spec.width);
  info.image_height = static_cast<JDIMENSION>(spec.height);
  info.input_components = spec.components;
  info.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, spec.quality, TRUE);
  if (spec.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  if (spec.metadataBytes > 0) {
    std::vector<JOCTET> metadata(spec.metadataBytes, 0x5A);
    std::memcpy(metadata.data(), "Exif\0\0", spec.metadataBytes < 6 ? spec.metadataBytes : 6);
    jpeg_write_marker(&info, JPEG_APP0 + 1, metadata.data(), static_cast<unsigned>(metadata.size()));
  }
  std::vector<JSAMPLE> row(static_cast<std::size_t>(spec.width) * spec.components);
  std::minstd_rand random(7);
  while (info.next_scanline < info.image_height) {
    const unsigned y = info.next_scanline;
    for (std::size_t x = 0; x < row.size(); ++x) {
      unsigned v = static_cast<unsigned>(x + y * 3);
      if (spec.noise) v += random() % 64;
      row[x] = static_cast<JSAMPLE>(v & 0xFF);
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

namespace {

int AppendToString(GifFileType* gif, const GifByteType* bytes, int size) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), size);
  return size;
}

void Check(int result, const char* what) {
  if (result == GIF_ERROR) throw std::runtime_error(std::string("giflib failed: ") + what);
}

}  // namespace

std::string MakeGif(const GifSpec& spec) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendToString, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpen failed");
  EGifSetGifVersion(gif, !spec.gif87);
  GifColorType palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
  ColorMapObject* global = GifMakeMapObject(256, palette);
  Check(EGifPutScreenDesc(gif, spec.screenWidth, spec.screenHeight, 8, 0, spec.localColorMap ? nullptr : global),
        "screen");
  if (spec.extensions) {
    Check(EGifPutComment(gif, "made for a test"), "comment");
    Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop leader");
    Check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), "loop name");
    const unsigned char loop[3] = {1, 0, 0};
    Check(EGifPutExtensionBlock(gif, 3, loop), "loop count");
    Check(EGifPutExtensionTrailer(gif), "loop trailer");
  }
  const int w = spec.frameWidth > 0 ? spec.frameWidth : spec.screenWidth;
  const int h = spec.frameHeight > 0 ? spec.frameHeight : spec.screenHeight;
  std::vector<GifPixelType> line(static_cast<std::size_t>(w));
  std::minstd_rand random(11);
  for (int frame = 0; frame < spec.frames; ++frame) {
    if (spec.extensions) {
      const unsigned char control[4] = {0x04, 10, 0, 0};  // 100 ms
      Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), "frame delay");
    }
    Check(EGifPutImageDesc(gif, 0, 0, w, h, false, spec.localColorMap ? global : nullptr), "image");
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        unsigned v = static_cast<unsigned>(x / 4 + y / 4 + frame * 16);
        if (spec.noise) v += random() % 8;
        line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(v & 0xFF);
      }
      Check(EGifPutLine(gif, line.data(), w), "line");
    }
  }
  GifFreeMapObject(global);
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
