// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the pictures and sounds of the hostile folders: odd names, broken
// and unusual pictures, a very large folder, sound files good and bad. The
// file-system hazards (pipes, links, vanishing files) are left to
// make_folders.sh. A manifest beside the folder (FOLDER.colours,
// FOLDER.cases) says what a viewer must show for each file.
//
//   make-hostile-folders names|pictures|many|sound FOLDER [COUNT]
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PictureFixtures.h"

namespace {

using kalivue::fixtures::BmpSpec;
using kalivue::fixtures::GifFrame;
using kalivue::fixtures::JpegKind;
using kalivue::fixtures::MakeBmp;
using kalivue::fixtures::MakeGif;
using kalivue::fixtures::MakeJpeg;
using kalivue::fixtures::WriteFile;
using Bytes = std::string;

constexpr int kW = 64, kH = 48;

std::string Rgb(uint32_t c) {
  return std::to_string((c >> 16) & 255) + "," + std::to_string((c >> 8) & 255) + "," + std::to_string(c & 255);
}

// Solid pictures of one colour in each format.
Bytes Jpeg(uint32_t c, JpegKind kind = JpegKind::kBaseline) {
  return MakeJpeg(kW, kH, kind, [c](int, int) { return c; });
}
Bytes Gif(uint32_t c, bool interlaced = false) {
  GifFrame frame{0, 0, kW, kH, [](int, int) { return 0; }};
  frame.interlaced = interlaced;
  return MakeGif(kW, kH, {c, 0}, {frame});
}
Bytes Bmp(uint32_t c) {
  return MakeBmp(BmpSpec{}, kW, kH, [c](int, int) { return c; });
}
Bytes ForExtension(const std::string& name, uint32_t c) {
  std::string ext = name.substr(name.rfind('.') + 1);
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (ext == "gif") return Gif(c);
  if (ext == "bmp") return Bmp(c);
  return Jpeg(c);
}

// Colours far apart from each other and from black.
uint32_t Colour(int i) {
  static const uint32_t levels[] = {0, 128, 255};
  const int n = i + 1;  // skips black
  return levels[n / 9 % 3] << 16 | levels[n / 3 % 3] << 8 | levels[n % 3];
}

void SetBigEndian16(Bytes* b, size_t at, unsigned v) {
  (*b)[at] = static_cast<char>(v >> 8);
  (*b)[at + 1] = static_cast<char>(v);
}

// Sets the size in a JPEG's frame header.
Bytes WithJpegSize(Bytes jpeg, unsigned width, unsigned height) {
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == '\xff' && (jpeg[i + 1] == '\xc0' || jpeg[i + 1] == '\xc2')) {
      SetBigEndian16(&jpeg, i + 5, height);
      SetBigEndian16(&jpeg, i + 7, width);
      break;
    }
  }
  return jpeg;
}

Bytes WithLittleEndian(Bytes b, size_t at, uint32_t v, int size) {
  for (int k = 0; k < size; ++k) b[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
  return b;
}

Bytes Cut(Bytes b, size_t keep) {
  b.resize(keep);
  return b;
}

// names: the same small picture under names that break naive code. The
// manifest lists the colour of every picture that must be shown; the hidden
// one must never be.
void Names(const std::string& folder) {
  const std::vector<std::string> names = {
      "with space.jpg",
      "quote\"d.jpg",
      "apostrophe's.gif",
      "<angle>.bmp",
      "amp&amp;.jpg",
      "&quot;.gif",
      "hash#1.bmp",
      "line\nbreak.jpg",
      "carriage\rreturn.gif",
      "-leading-dash.bmp",
      "--.jpg",
      "\xe9t\xe9 latin-1.jpg",
      "\xc3\xa9t\xc3\xa9 utf-8.gif",
      std::string(250, 'l') + ".bmp",
      "Case.jpg",
      "case.jpg",
      "percent%20.jpg",
      "back\\slash.gif",
      "$(touch pwned) `touch pwned`.bmp",
      "tab\there.jpg",
      "star*.gif",
      "UPPER.JPG",
      "dots...jpg",
  };
  std::ofstream manifest(folder + ".colours");
  for (size_t i = 0; i < names.size(); ++i) {
    const uint32_t c = Colour(static_cast<int>(i));
    WriteFile(folder, names[i], ForExtension(names[i], c));
    manifest << Rgb(c) << "\n";
  }
  const uint32_t hidden = Colour(static_cast<int>(names.size()));
  WriteFile(folder, ".hidden.jpg", Jpeg(hidden));
  std::ofstream(folder + ".hidden") << Rgb(hidden) << "\n";
}

// pictures: one file a case, numbered in showing order. The manifest says,
// a line each, what the file must give: "colour R,G,B[|R,G,B]" at the centre
// of the screen, "message REGEX" for the error box, or "survives" when any
// drawing will do as long as nothing fails.
void Pictures(const std::string& folder) {
  std::ofstream manifest(folder + ".cases");
  int n = 0;
  auto add = [&](const std::string& name, const Bytes& bytes, const std::string& expect) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d-", ++n);
    WriteFile(folder, number + name, bytes);
    manifest << number << name << "\t" << expect << "\n";
  };
  auto colour = [](uint32_t c) { return "colour " + Rgb(c); };
  const std::string jpegError = "message ^Erreur JPEG #[0-9]+\\.$";

  const uint32_t red = 0xff0000, green = 0x00ff00, blue = 0x0000ff, yellow = 0xffff00, grey = 0x808080;
  add("good.jpg", Jpeg(red), colour(red));
  const Bytes whole = MakeJpeg(640, 480, JpegKind::kBaseline, [](int x, int y) { return (x ^ y) * 0x010101u; });
  add("truncated.jpg", Cut(whole, whole.size() * 6 / 10), "survives");
  add("truncated-header.jpg", Cut(Jpeg(green), 100), jpegError);
  add("empty.jpg", {}, "survives");  // an empty picture at the previous size
  add("empty.gif", {}, "message ^Premature end of data\\.$");
  add("empty.bmp", {}, "survives");
  add("png-inside.jpg", Bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), jpegError);
  add("jpeg-inside.gif", Jpeg(blue), "message ^Invalid GIF signature\\.$");
  add("gif-inside.bmp", Gif(blue), "message ^Image bitmap incorrecte\\.$");
  add("bmp-inside.jpg", Bmp(blue), jpegError);
  add("garbage.jpg", Bytes(4096, 0x5a), jpegError);
  // 65500 is the largest side libjpeg takes.
  add("huge-claim.jpg", WithJpegSize(Jpeg(red), 65500, 65500), "survives");
  add("huge-claim-progressive.jpg", WithJpegSize(Jpeg(red, JpegKind::kProgressive), 65500, 65500), "survives");
  add("over-the-limit.jpg", WithJpegSize(Jpeg(red), 65535, 65535), jpegError);
  Bytes hugeGif = Gif(green);
  hugeGif = WithLittleEndian(WithLittleEndian(hugeGif, 6, 65535, 2), 8, 65535, 2);
  add("huge-claim.gif", hugeGif, "survives");
  Bytes hugeBmp = WithLittleEndian(WithLittleEndian(Bmp(green), 18, 65535, 4), 22, 65535, 4);
  add("huge-claim.bmp", hugeBmp, "message ^(Erreur de lecture du flux|Image bitmap incorrecte)\\.$");
  add("zero-size.jpg", WithJpegSize(Jpeg(red), 0, 0), jpegError);
  add("zero-size.gif", WithLittleEndian(WithLittleEndian(Gif(red), 6, 0, 2), 8, 0, 2), "survives");
  add("zero-size.bmp", WithLittleEndian(WithLittleEndian(Bmp(red), 18, 0, 4), 22, 0, 4),
      "message ^Image bitmap incorrecte\\.$");
  add("progressive.jpg", Jpeg(blue, JpegKind::kProgressive), colour(blue));
  add("cmyk.jpg", Jpeg(yellow, JpegKind::kAdobeCmyk), colour(yellow));
  add("grey.jpg", Jpeg(grey, JpegKind::kGrey), colour(grey));
  add("interlaced.gif", Gif(green, true), colour(green));
  GifFrame first{0, 0, kW, kH, [](int, int) { return 0; }};
  GifFrame second{0, 0, kW, kH, [](int, int) { return 1; }};
  first.delayCs = second.delayCs = 20;
  add("animated.gif", MakeGif(kW, kH, {red, blue}, {first, second}, 0), "colour 255,0,0|0,0,255");

  struct Variant {
    const char* name;
    BmpSpec layout;
    uint32_t value;
    uint32_t shows;
  };
  BmpSpec mono;
  mono.bits = 1;
  mono.palette = {0, green};
  BmpSpec rle4;
  rle4.bits = 4;
  rle4.compression = 2;
  rle4.palette = {0, yellow};
  BmpSpec rle8;
  rle8.bits = 8;
  rle8.compression = 1;
  rle8.palette = {0, 0, blue};
  BmpSpec rgb565;
  rgb565.bits = 16;
  rgb565.compression = 3;
  rgb565.masks = {0xf800, 0x07e0, 0x001f, 0};
  BmpSpec argb;
  argb.bits = 32;
  BmpSpec core;
  core.headerSize = 12;
  core.bits = 24;
  BmpSpec topDown;
  topDown.height = -1;  // top-down
  BmpSpec v5;
  v5.headerSize = 124;
  const Variant variants[] = {
      {"bmp-1-bit.bmp", mono, 1, green},       {"bmp-rle4.bmp", rle4, 1, yellow},
      {"bmp-rle8.bmp", rle8, 2, blue},         {"bmp-565.bmp", rgb565, 0xf800, red},
      {"bmp-32-bit.bmp", argb, grey, grey},    {"bmp-os2.bmp", core, yellow, yellow},
      {"bmp-top-down.bmp", topDown, red, red}, {"bmp-v5.bmp", v5, green, green},
  };
  for (const Variant& v : variants) {
    const uint32_t value = v.value;
    add(v.name, MakeBmp(v.layout, kW, kH, [value](int, int) { return value; }), colour(v.shows));
  }
  // A HEIF grid whose tiles make a canvas far past the size it claims.
  std::ifstream grid(MALFORMED_DIR "/heif/bomb-grid-16384x12544.heic", std::ios::binary);
  add("grid-bomb.heic", Bytes(std::istreambuf_iterator<char>(grid), {}),
      "message ^Image trop grande \\(16384 x 12544\\)$");
  // 12000 x 8400: a 100 MP photograph, one colour so that it stays small.
  add("100-megapixels.jpg",
      MakeJpeg(
          12000, 8400, JpegKind::kBaseline, [](int, int) { return 0x0000ffu; }, 50),
      colour(blue));
  add("last.bmp", Bmp(green), colour(green));
}

// many: COUNT pictures, hard links to a few small JPEGs so that the folder
// costs little space (ext4 allows 65,000 links to a file).
int Many(const std::string& folder, long count) {
  std::string source;
  char name[32];
  for (long i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "/p%06ld.jpg", i);
    if (i % 50000 == 0) {
      source = WriteFile(folder, name + 1, Jpeg(0x00ff00));
      continue;
    }
    if (::link(source.c_str(), (folder + name).c_str()) != 0 && errno != EEXIST) {
      std::perror("link");
      return 1;
    }
  }
  return 0;
}

// A WAV of `seconds` of a 440 Hz square wave, 8 kHz mono 16-bit.
Bytes Wav(int seconds) {
  const uint32_t rate = 8000, samples = rate * static_cast<uint32_t>(seconds), data = samples * 2;
  Bytes b("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0", 24);
  auto put = [&b](uint32_t v, int size) {
    for (int k = 0; k < size; ++k) b.push_back(static_cast<char>(v >> (8 * k)));
  };
  put(rate, 4);
  put(rate * 2, 4);
  put(2, 2);
  put(16, 2);
  b += "data";
  put(data, 4);
  for (uint32_t i = 0; i < samples; ++i) put((i / 9) % 2 ? 0x2000 : 0xe000, 2);
  return WithLittleEndian(b, 4, static_cast<uint32_t>(b.size() - 8), 4);
}

// sound: three sub-folders, each with a picture and one sound file.
void Sound(const std::string& folder) {
  for (const char* sub : {"broken", "wrong-kind", "playing"}) ::mkdir((folder + "/" + sub).c_str(), 0755);
  WriteFile(folder + "/broken", "a.jpg", Jpeg(0xff0000));
  WriteFile(folder + "/broken", "music.wav", Cut(Wav(1), 30));
  WriteFile(folder + "/wrong-kind", "a.jpg", Jpeg(0xff0000));
  WriteFile(folder + "/wrong-kind", "music.mid", Jpeg(0xff0000));
  WriteFile(folder + "/playing", "a.jpg", Jpeg(0xff0000));
  WriteFile(folder + "/playing", "b.jpg", Jpeg(0x0000ff));
  WriteFile(folder + "/playing", "music.wav", Wav(2));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s names|pictures|many|sound FOLDER [COUNT]\n", argv[0]);
    return 2;
  }
  const std::string what = argv[1], folder = argv[2];
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    std::perror(folder.c_str());
    return 1;
  }
  try {
    if (what == "names") {
      Names(folder);
    } else if (what == "pictures") {
      Pictures(folder);
    } else if (what == "many") {
      return Many(folder, argc > 3 ? std::atol(argv[3]) : 100000);
    } else if (what == "sound") {
      Sound(folder);
    } else {
      std::fprintf(stderr, "unknown set %s\n", what.c_str());
      return 2;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
