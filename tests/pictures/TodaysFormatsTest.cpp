// SPDX-License-Identifier: GPL-3.0-or-later
// Today's formats, written by their own encoders: each reads its upright
// size from the header alone and decodes upright with the right colours, in
// every orientation the format can carry.
#include <gtest/gtest.h>

#include <webp/demux.h>

#include <QColor>
#include <QPainter>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "DecodeTestSupport.h"
#include "FormatFixtures.h"
#include "TempDir.h"
#include "pictures/DecodePicture.h"
#include "pictures/MeasurePicture.h"
#include "pictures/PictureLimits.h"
#include "pictures/Resample.h"

namespace kalivue::test {
namespace {

using fixtures::PngWithOrientation;
using fixtures::RunCommand;
using fixtures::StoredFor;
using testing::TempDir;

constexpr int kW = 64, kH = 48;
constexpr uint32_t kQuadrants[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};

QImage Quadrants() {
  QImage image(kW, kH, QImage::Format_RGB32);
  QPainter painter(&image);
  for (int q = 0; q < 4; ++q) {
    painter.fillRect((q % 2) * kW / 2, (q / 2) * kH / 2, kW / 2, kH / 2, QColor::fromRgb(kQuadrants[q]));
  }
  return image;
}

// How each format's fixture is made from a PNG of the stored picture (with
// the orientation in an eXIf chunk) and the orientation.
struct Encoder {
  const char* format;
  const char* extension;
  std::vector<int> orientations;
  int tolerance;  // lossy coders and chroma subsampling
  std::function<std::string(const std::string& png, int orientation, const std::string& out)> command;
};

// avifenc's rotation (quarter turns anticlockwise) and mirror (0 top to
// bottom, 1 left to right, applied after the rotation) for each orientation.
std::string AvifTransform(int orientation) {
  static const char* const kTransforms[9] = {
      "",         "", " --imir 1", " --irot 2", " --imir 0", " --irot 1 --imir 0", " --irot 3", " --irot 3 --imir 0",
      " --irot 1"};
  return kTransforms[orientation];
}

const char* const kTiffOrient[9] = {"",        "TopLeft",  "TopRight",    "BottomRight", "BottomLeft",
                                    "LeftTop", "RightTop", "RightBottom", "LeftBottom"};

std::vector<Encoder> Encoders() {
  const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8};
  return {
      {"png", "png", all, 0,
       [](const std::string& png, int, const std::string& out) { return "cp " + png + " " + out; }},
      {"webp", "webp", all, 24,
       [](const std::string& png, int orientation, const std::string& out) {
         const std::string still = "cwebp -quiet -q 95 " + png + " -o " + out;
         if (orientation == 1) return still;
         return still + ".still && webpmux -set exif " + png + ".exif " + out + ".still -o " + out;
       }},
      {"avif", "avif", all, 24,
       [](const std::string& png, int orientation, const std::string& out) {
         return "avifenc -s 10 --min 0 --max 10" + AvifTransform(orientation) + " " + png + " " + out;
       }},
      {"heif",
       "heic",
       {1},
       24,
       [](const std::string& png, int, const std::string& out) { return "heif-enc -q 95 " + png + " -o " + out; }},
      {"jxl",
       "jxl",
       {1},
       4,
       [](const std::string& png, int, const std::string& out) { return "cjxl -d 0 " + png + " " + out; }},
      {"tiff", "tif", all, 0,
       [](const std::string& png, int orientation, const std::string& out) {
         return "convert " + png + " -orient " + kTiffOrient[orientation] + " " + out;
       }},
  };
}

TEST(TodaysFormats, EachOrientationReadsUprightAndDecodesItsQuadrants) {
  TempDir dir;
  const QImage upright = Quadrants();
  for (const Encoder& encoder : Encoders()) {
    for (int orientation : encoder.orientations) {
      const std::string name = std::string(encoder.format) + "-" + std::to_string(orientation);
      SCOPED_TRACE(name);
      // The encoders that take no orientation of their own are given the
      // stored picture; the others (webpmux, avifenc, ImageMagick) the
      // stored picture and the orientation.
      const QImage stored = StoredFor(upright, orientation);
      const std::string png = dir / (name + "-source.png");
      WriteFile(png, encoder.format == std::string("png") ? PngWithOrientation(stored, orientation)
                                                          : PngWithOrientation(stored, 1));
      WriteFile(png + ".exif", fixtures::MakeExif({.value = static_cast<std::uint32_t>(orientation)}).substr(6));
      const std::string out = dir / (name + "." + encoder.extension);
      ASSERT_TRUE(RunCommand(encoder.command(png, orientation, out))) << encoder.command(png, orientation, out);

      const PictureSize size = MeasurePicture(out);
      EXPECT_EQ(size.width, kW);
      EXPECT_EQ(size.height, kH);
      const DecodedPicture picture = DecodePicture(out, QSize(kW, kH));
      ASSERT_EQ(picture.image.size(), QSize(kW, kH));
      for (int q = 0; q < 4; ++q) {
        const int x = (q % 2) * kW / 2 + kW / 4, y = (q / 2) * kH / 2 + kH / 4;
        EXPECT_PRED3(Near, Rgb(picture.image, x, y), kQuadrants[q], encoder.tolerance) << "quadrant " << q;
      }
    }
  }
}

// A lossy JPEG XL of photo size, decoded into a buffer of megabytes and
// reduced twentyfold: each quadrant in its place.
TEST(TodaysFormats, ALargeLossyJxlShowsItsQuadrants) {
  TempDir dir;
  const std::string png = dir / "large.png";
  WriteFile(png, PngWithOrientation(Quadrants().scaled(kW * 20, kH * 20), 1));
  const std::string out = dir / "large.jxl";
  ASSERT_TRUE(RunCommand("cjxl -d 1 " + png + " " + out + " 2>/dev/null"));
  const DecodedPicture picture = DecodePicture(out, QSize(kW, kH));
  ASSERT_EQ(picture.image.size(), QSize(kW, kH));
  for (int q = 0; q < 4; ++q) {
    const int x = (q % 2) * kW / 2 + kW / 4, y = (q / 2) * kH / 2 + kH / 4;
    EXPECT_PRED3(Near, Rgb(picture.image, x, y), kQuadrants[q], 24) << "quadrant " << q;
  }
}

}  // namespace
}  // namespace kalivue::test

namespace kalivue::test {
namespace {

// A solid picture of `colour` as a PNG.
std::string SolidPng(uint32_t colour) {
  QImage image(kW, kH, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(colour));
  return PngWithOrientation(image, 1);
}

struct ColourCase {
  const char* name;
  uint32_t stored;  // the numbers in the file
  // Makes OUT from the solid PNG IN: "{in}" and "{out}" are replaced.
  std::string command;
  const char* extension;
  uint32_t expected;  // what must be shown
  int tolerance;
};

std::string Fill(std::string command, const std::string& in, const std::string& out) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{in}", in}, {"{out}", out}}) {
    for (std::size_t at = command.find(key); at != std::string::npos; at = command.find(key)) {
      command.replace(at, key.size(), value);
    }
  }
  return command;
}

// sRGB (60, 140, 60), a mid green inside sRGB, is (92, 139, 68) in Adobe
// RGB and (82, 138, 70) in Display P3: a picture tagged with either must
// show the sRGB numbers. Within 4 per channel for files holding the numbers
// exactly, 6 where a YUV coder rounds them.
constexpr uint32_t kGreen = 0x3c8c3c, kAdobeGreen = 0x5c8b44, kP3Green = 0x528a46;
const std::string kAdobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

void CheckColours(std::span<const ColourCase> cases) {
  TempDir dir;
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = dir / (std::string(c.extension) + "-source.png");
    WriteFile(in, SolidPng(c.stored));
    const std::string out = dir / (std::string("colour.") + c.extension);
    const std::string command = Fill(c.command, in, out);
    ASSERT_TRUE(RunCommand(command)) << command;
    const DecodedPicture picture = DecodePicture(out, QSize(kW, kH));
    ASSERT_EQ(picture.image.size(), QSize(kW, kH));
    EXPECT_PRED3(Near, Rgb(picture.image, kW / 2, kH / 2), c.expected, c.tolerance)
        << std::hex << Rgb(picture.image, kW / 2, kH / 2);
  }
}

// Depths, grey, palettes, interlacing, alpha (laid over black) and grids.
TEST(TodaysFormats, EveryLayoutOfThePixelsShows) {
  const std::string halfAlpha = " -alpha set -channel A -evaluate set 50% +channel ";
  const ColourCase cases[] = {
      {"png 16 bits", 0xc86432, "convert {in} -depth 16 PNG48:{out}", "png", 0xc86432, 1},
      {"png grey", 0x808080, "convert {in} -colorspace Gray -depth 8 PNG:{out}", "png", 0x808080, 1},
      {"png grey 16 bits", 0x808080, "convert {in} -colorspace Gray -depth 16 PNG:{out}", "png", 0x808080, 1},
      {"png palette", 0xc86432, "convert {in} PNG8:{out}", "png", 0xc86432, 0},
      {"png interlaced", 0xc86432, "convert {in} -interlace PNG PNG24:{out}", "png", 0xc86432, 0},
      {"png alpha", 0xc86432, "convert {in}" + halfAlpha + "PNG32:{out}", "png", 0x643219, 2},
      {"webp alpha", 0xc86432,
       "convert {in}" + halfAlpha + "PNG32:{in}.a.png && cwebp -quiet -lossless {in}.a.png -o {out}", "webp", 0x643219,
       2},
      {"tiff 16 bits", 0xc86432, "convert {in} -depth 16 {out}", "tif", 0xc86432, 1},
      {"tiff alpha", 0xc86432, "convert {in}" + halfAlpha + "{out}", "tif", 0x643219, 2},
      {"jxl alpha", 0xc86432,
       "convert {in}" + halfAlpha +
           "-define png:exclude-chunks=gAMA,cHRM PNG32:{in}.a.png && cjxl -d 0 {in}.a.png {out}",
       "jxl", 0x643219, 2},
      {"avif alpha", 0xc86432, "convert {in}" + halfAlpha + "PNG32:{in}.a.png && avifenc -s 10 -l {in}.a.png {out}",
       "avif", 0x643219, 3},
      // Tiles of at least 64 x 64, for the colour and for the alpha plane.
      {"avif grid", 0xc86432, "convert {in} -scale 256x256! {in}.g.png && avifenc -s 10 -l --grid 2x2 {in}.g.png {out}",
       "avif", 0xc86432, 3},
      {"avif grid alpha", 0xc86432,
       "convert {in} -scale 256x256!" + halfAlpha +
           "PNG32:{in}.ga.png && avifenc -s 10 -l --grid 2x2 {in}.ga.png {out}",
       "avif", 0x643219, 3},
  };
  CheckColours(cases);
}

TEST(TodaysFormats, WideGamutPicturesShowTheirSrgbColours) {
  const std::string tag = " +profile '*' -profile " + kAdobe + " ";
  const ColourCase cases[] = {
      {"png iCCP", kAdobeGreen, "convert {in}" + tag + "{out}", "png", kGreen, 4},
      {"jpeg APP2", kAdobeGreen, "convert {in}" + tag + "-quality 98 {out}", "jpg", kGreen, 4},
      {"tiff", kAdobeGreen, "convert {in}" + tag + "{out}", "tif", kGreen, 4},
      {"webp ICCP", kAdobeGreen,
       "convert {in}" + tag + "PNG24:{in}.icc.png && cwebp -quiet -lossless -metadata icc {in}.icc.png -o {out}",
       "webp", kGreen, 4},
      {"jxl", kAdobeGreen, "convert {in}" + tag + "PNG24:{in}.icc.png && cjxl -d 0 {in}.icc.png {out}", "jxl", kGreen,
       4},
      // Lossy: stored as XYB, whatever the profile says.
      {"jxl lossy", kAdobeGreen, "convert {in}" + tag + "PNG24:{in}.icc.png && cjxl -d 0.5 {in}.icc.png {out}", "jxl",
       kGreen, 6},
      {"avif nclx Display P3", kP3Green, "avifenc -s 10 -l --cicp 12/13/0 {in} {out}", "avif", kGreen, 6},
      {"heic ICC", kAdobeGreen, "convert {in}" + tag + "PNG24:{in}.icc.png && heif-enc -q 98 {in}.icc.png -o {out}",
       "heic", kGreen, 6},
      // sRGB's own profile, as cameras embed it, and no profile: drawn as stored.
      {"png tagged sRGB", kAdobeGreen, "convert {in} +profile '*' -profile /usr/share/color/icc/sRGB.icc PNG24:{out}",
       "png", kAdobeGreen, 0},
      {"png untagged", kAdobeGreen, "cp {in} {out}", "png", kAdobeGreen, 0},
  };
  CheckColours(cases);
}

// The day a photo was taken comes from the EXIF each format carries (PNG's
// eXIf before the pixels, WebP's EXIF chunk, HEIF's Exif item) as it does
// from a JPEG's; the file's own date is younger.
TEST(TodaysFormats, TheDayTakenComesFromTheirExif) {
  TempDir dir;
  fixtures::ExifSpec exif;
  exif.dateTaken = "2019:07:14 10:00:00";
  fixtures::JpegSpec dated;
  dated.width = kW;
  dated.height = kH;
  dated.exif = fixtures::MakeExif(exif);
  const std::string jpeg = dir.path() + "/dated.jpg";
  WriteFile(jpeg, fixtures::MakeJpeg(dated));
  WriteFile(dir.path() + "/dated.png", fixtures::PngWithExif(Quadrants(), exif));
  const struct {
    const char* extension;
    std::string command;
  } cases[] = {
      {"jpg", "true"},
      {"png", "true"},
      {"webp", "cwebp -quiet -metadata exif " + jpeg + " -o " + dir.path() + "/dated.webp"},
      {"heic", "heif-enc -q 80 " + jpeg + " -o " + dir.path() + "/dated.heic >/dev/null"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(RunCommand(c.command)) << c.command;
    const DateTaken taken = MeasurePicture(dir.path() + "/dated." + c.extension).taken;
    EXPECT_EQ(taken.year, 2019) << c.extension;
    EXPECT_EQ(taken.month, 7) << c.extension;
    EXPECT_EQ(taken.day, 14) << c.extension;
  }
}

}  // namespace
}  // namespace kalivue::test

namespace kalivue::test {
namespace {

QImage Solid(uint32_t colour) {
  QImage image(kW, kH, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(colour));
  return image;
}

// Animated PNG and WebP play their frames in order, for as many loops as they
// ask, as GIF does.
TEST(TodaysFormats, AnimationsPlayTheirFramesInOrderAndLoop) {
  TempDir dir;
  const uint32_t colours[3] = {0xff0000, 0x00ff00, 0x0000ff};
  const std::string apng = dir / "anim.png";
  WriteFile(apng, fixtures::MakeApng({Solid(colours[0]), Solid(colours[1]), Solid(colours[2])}, 120, 2));
  std::string frames;
  for (int i = 0; i < 3; ++i) {
    const std::string png = dir / ("frame" + std::to_string(i) + ".png");
    WriteFile(png, PngWithOrientation(Solid(colours[i]), 1));
    frames += " " + png;
  }
  const std::string webp = dir / "anim.webp";
  ASSERT_TRUE(RunCommand("img2webp -loop 2 -lossless -d 120" + frames + " -o " + webp));

  for (const std::string& path : {apng, webp}) {
    SCOPED_TRACE(path);
    const PictureSize size = MeasurePicture(path);
    EXPECT_EQ(size.width, kW);
    EXPECT_EQ(size.height, kH);
    const DecodedPicture picture = DecodePicture(path, QSize(kW / 2, kH / 2));
    ASSERT_EQ(picture.image.size(), QSize(kW / 2, kH / 2));
    EXPECT_PRED3(Near, Rgb(picture.image, 5, 5), colours[0], 0);
    EXPECT_EQ(picture.delayMs, 120);
    ASSERT_TRUE(picture.animation);
    EXPECT_EQ(picture.animation->LoopCount(), 2);
    for (int step = 1; step <= 4; ++step) {
      int delay = 0;
      bool wrapped = false;
      const QImage frame = picture.animation->NextFrame(&delay, &wrapped);
      ASSERT_EQ(frame.size(), QSize(kW / 2, kH / 2));
      EXPECT_PRED3(Near, Rgb(frame, 5, 5), colours[step % 3], 0) << step;
      EXPECT_EQ(delay, 120);
      EXPECT_EQ(wrapped, step == 3) << step;
    }
  }
}

// Frames with offsets, alpha blended or not, some going back to transparent:
// each frame shown equals libwebp's whole canvas reduced to the target, over
// two loops, enlarged and reduced by few taps and by many.
TEST(TodaysFormats, AnimatedWebpFramesAreItsCanvasReducedWhole) {
  TempDir dir;
  struct Part {
    QRect rect;
    int alpha;
    const char* how;  // webpmux's +duration+x+y+dispose(+b blend, -b replace)
  };
  const Part parts[] = {{{0, 0, 90, 70}, 255, "+100+0+0+0-b"},
                        {{10, 6, 40, 30}, 128, "+100+10+6+1+b"},
                        {{50, 40, 30, 20}, 60, "+100+50+40+0+b"},
                        {{20, 10, 20, 20}, 200, "+100+20+10+1-b"}};
  std::string command = "webpmux";
  for (int i = 0; i < 4; ++i) {
    QImage part(parts[i].rect.size(), QImage::Format_ARGB32);
    for (int y = 0; y < part.height(); ++y) {
      for (int x = 0; x < part.width(); ++x) {
        part.setPixel(x, y, qRgba(x * 7 + i * 50, y * 11, (x ^ y) * 5, (parts[i].alpha + x * 3) % 256));
      }
    }
    const std::string png = dir / ("part" + std::to_string(i) + ".png");
    ASSERT_TRUE(part.save(QString::fromStdString(png)));
    ASSERT_TRUE(RunCommand("cwebp -quiet -lossless -exact " + png + " -o " + png + ".webp"));
    command += " -frame " + png + ".webp " + parts[i].how;
  }
  const std::string webp = dir / "parts.webp";
  ASSERT_TRUE(RunCommand(command + " -loop 0 -o " + webp));

  const std::string bytes = fixtures::ReadFile(webp);
  for (const QSize target : {QSize(37, 29), QSize(130, 101), QSize(11, 9)}) {
    SCOPED_TRACE(::testing::Message() << target.width() << "x" << target.height());
    WebPAnimDecoderOptions options;
    ASSERT_TRUE(WebPAnimDecoderOptionsInit(&options));
    options.color_mode = MODE_bgrA;
    const WebPData data = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoder* reference = WebPAnimDecoderNew(&data, &options);
    ASSERT_NE(reference, nullptr);
    const DecodedPicture picture = DecodePicture(webp, target);
    ASSERT_TRUE(picture.animation);
    for (int step = 0; step < 8; ++step) {
      if (!WebPAnimDecoderHasMoreFrames(reference)) WebPAnimDecoderReset(reference);
      uint8_t* canvas = nullptr;
      int timestamp = 0;
      ASSERT_TRUE(WebPAnimDecoderGetNext(reference, &canvas, &timestamp));
      QImage whole = BlackImage(target.width(), target.height());
      RowResampler resampler(90, 70, &whole);
      for (int y = 0; y < 70; ++y) resampler.PushRow(reinterpret_cast<const uint32_t*>(canvas) + y * 90);
      resampler.Finish();
      int delay = 0;
      bool wrapped = false;
      const QImage shown = step == 0 ? picture.image : picture.animation->NextFrame(&delay, &wrapped);
      EXPECT_TRUE(shown == whole) << "step " << step;
    }
    WebPAnimDecoderDelete(reference);
  }
}

TEST(TodaysFormats, AnAnimatedPngOfOneFrameIsAStill) {
  TempDir dir;
  const std::string apng = dir / "one.png";
  WriteFile(apng, fixtures::MakeApng({Solid(0x336699)}, 100, 0));
  const DecodedPicture picture = DecodePicture(apng, QSize(kW, kH));
  ASSERT_EQ(picture.image.size(), QSize(kW, kH));
  EXPECT_PRED3(Near, Rgb(picture.image, 5, 5), 0x336699u, 0);
  EXPECT_FALSE(picture.animation);
}

}  // namespace
}  // namespace kalivue::test
