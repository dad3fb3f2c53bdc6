// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/Png.h"

#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pictures/Apng.h"
#include "pictures/ExifOrientation.h"
#include "pictures/PictureLimits.h"
#include "pictures/PngPixels.h"
#include "pictures/Resample.h"
#include "pictures/SrgbConversion.h"
#include "pictures/UprightImage.h"

namespace kalivue {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr const char* kBadPng = "Image PNG incorrecte";

// libpng reports errors by longjmp; everything a decode touches lives here,
// outside the frames that call setjmp, so a jump skips no destructor.
struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ByteInput* input = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  bool alpha = false;
  Orientation orientation = Orientation::Upright;
  DateTaken taken;
  ColourDescription colours;
  std::function<void(png_bytep row)> sink;  // takes each B, G, R, A row in order
  QImage image;
  std::optional<RowResampler> resampler;
  std::vector<png_byte> rows;
  std::vector<png_bytep> pointers;

  ~PngJob() {
    if (png != nullptr) png_destroy_read_struct(&png, &info, nullptr);
  }
};

void ReadInput(png_structp png, png_bytep out, png_size_t count) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (Cancelled(job->cancel) || !job->input->ReadExactly(out, count)) png_error(png, "cut short");
}

// libpng allocates what a chunk beside the pixels (a text, a profile)
// claims, and clears it, before reading it: a claim of gigabytes in a file of
// a few bytes would cost seconds. Nothing libpng needs for itself (a row, a
// profile, zlib's state) comes near this.
constexpr png_alloc_size_t kMostLibpngBlock = 64 * 1024 * 1024;

png_voidp Allocate(png_structp, png_alloc_size_t size) { return size > kMostLibpngBlock ? nullptr : std::malloc(size); }
void Release(png_structp, png_voidp block) { std::free(block); }

[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

bool Create(PngJob* job) {
  job->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, job, Fail, IgnoreWarning, nullptr, Allocate, Release);
  if (job->png == nullptr) return false;
  job->info = png_create_info_struct(job->png);
  if (job->info == nullptr) return false;
  png_set_read_fn(job->png, job, ReadInput);
  return true;
}

void ReadColours(PngJob* job) {
  png_structp png = job->png;
  png_infop info = job->info;
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &length) != 0 && length > 0) {
    job->colours.icc.assign(profile, profile + length);
    return;
  }
  if (png_get_valid(png, info, PNG_INFO_sRGB) != 0) return;
  // Writers put sRGB's primaries and a gAMA of 1/2.2 to mean sRGB: those are
  // drawn as they are; anything else is converted.
  ColourDescription& c = job->colours;
  const ColourDescription srgb;
  const auto near = [](double a, double b) { return std::abs(a - b) < 0.01; };
  if (png_get_cHRM(png, info, &c.white[0], &c.white[1], &c.red[0], &c.red[1], &c.green[0], &c.green[1], &c.blue[0],
                   &c.blue[1]) != 0) {
    c.hasPrimaries =
        !(near(c.red[0], srgb.red[0]) && near(c.red[1], srgb.red[1]) && near(c.green[0], srgb.green[0]) &&
          near(c.green[1], srgb.green[1]) && near(c.blue[0], srgb.blue[0]) && near(c.blue[1], srgb.blue[1]) &&
          near(c.white[0], srgb.white[0]) && near(c.white[1], srgb.white[1]));
  }
  double encoding = 0;
  if (png_get_gAMA(png, info, &encoding) != 0 && encoding > 0.01 && encoding < 10 && !near(encoding, 1 / 2.2)) {
    c.gamma = 1 / encoding;
  }
}

// Reads the chunks up to the pixels. Only trivially destructible locals:
// libpng may jump back here.
bool ReadInfo(PngJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_read_info(job->png, job->info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(job->png, job->info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
  job->width = static_cast<int>(width);
  job->height = static_cast<int>(height);
  job->interlaced = interlace != PNG_INTERLACE_NONE;
  job->alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(job->png, job->info, PNG_INFO_tRNS) != 0;
  png_uint_32 exifLength = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(job->png, job->info, &exifLength, &exif) != 0 && exif != nullptr) {
    job->orientation = ReadExifData({exif, exifLength});
    job->taken = ReadExifDataDate({exif, exifLength});
  }
  ReadColours(job);
  return true;
}

void Start(PngJob* job, ByteInput& input, const std::atomic<bool>* cancel) {
  job->input = &input;
  job->cancel = cancel;
  if (!Create(job) || !ReadInfo(job)) throw PictureError(kBadPng);
  CheckPixelBudget(job->width, job->height);
}

// Every kind of PNG to 8-bit B, G, R, A rows.
void AskForBgra(PngJob* job) {
  png_structp png = job->png;
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  if (job->interlaced) png_set_interlace_handling(png);
  png_read_update_info(png, job->info);
}

const uint32_t* ToOpaque(PngJob* job, png_bytep row) {
  auto* pixels = reinterpret_cast<uint32_t*>(row);
  if (job->alpha) {
    for (int x = 0; x < job->width; ++x) {
      const png_bytep p = row + 4 * x;
      pixels[x] = OverBlack(p[2], p[1], p[0], p[3]);
    }
  }
  return pixels;
}

// Only trivially destructible locals: libpng may jump back here. A file
// that fails part way keeps the rows it gave.
void ReadRows(PngJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return;
  AskForBgra(job);
  const std::size_t stride = static_cast<std::size_t>(job->width) * 4;
  if (job->interlaced) {
    // Each pass adds to every row: the whole picture is held.
    job->rows.assign(stride * static_cast<std::size_t>(job->height), 0);
    job->pointers.resize(static_cast<std::size_t>(job->height));
    for (std::size_t y = 0; y < job->pointers.size(); ++y) job->pointers[y] = &job->rows[stride * y];
    png_read_image(job->png, job->pointers.data());
    for (png_bytep row : job->pointers) job->sink(row);
    return;
  }
  job->rows.assign(stride, 0);
  for (int y = 0; y < job->height; ++y) {
    if (Cancelled(job->cancel)) return;
    png_read_row(job->png, job->rows.data(), nullptr);
    job->sink(job->rows.data());
  }
}

}  // namespace

bool SniffPng(std::span<const unsigned char> head) {
  return head.size() >= sizeof kSignature && std::memcmp(head.data(), kSignature, sizeof kSignature) == 0;
}

PictureSize ReadPngSize(ByteInput& input) {
  PngJob job;
  Start(&job, input, nullptr);
  const QSize upright = StoredSize(QSize(job.width, job.height), job.orientation);
  return {upright.width(), upright.height(), job.taken};
}

namespace {

DecodedPicture DecodeStill(ByteInput& input, QSize target, const std::atomic<bool>* cancel) {
  auto job = std::make_unique<PngJob>();
  Start(job.get(), input, cancel);
  const QSize stored = StoredSize(target, job->orientation);
  job->image = BlackImage(stored.width(), stored.height());
  if (job->image.isNull()) return {};
  job->resampler.emplace(job->width, job->height, &job->image);
  PngJob* raw = job.get();
  job->sink = [raw](png_bytep row) { raw->resampler->PushRow(ToOpaque(raw, row)); };
  ReadRows(job.get());
  if (Cancelled(cancel) || job->resampler->RowsPushed() == 0) return {};
  job->resampler->Finish();
  DecodedPicture picture;
  picture.image = TurnUpright(job->image, job->orientation);
  SrgbConversion(job->colours).Apply(&picture.image);
  return picture;
}

}  // namespace

bool ReadPngPixels(std::span<const unsigned char> png, std::vector<std::uint32_t>* pixels, int* width, int* height) {
  MemoryInput input(png);
  auto job = std::make_unique<PngJob>();
  try {
    Start(job.get(), input, nullptr);
  } catch (const PictureError&) {
    return false;
  }
  *width = job->width;
  *height = job->height;
  pixels->assign(static_cast<std::size_t>(job->width) * job->height, 0);
  std::uint32_t* out = pixels->data();
  job->sink = [&out, w = static_cast<std::size_t>(job->width)](png_bytep row) {
    std::memcpy(out, row, w * 4);
    out += w;
  };
  ReadRows(job.get());
  return true;
}

DecodedPicture DecodePng(ByteInput& input, QSize target, const std::atomic<bool>* cancel) {
  if (!NamesPngAnimation(input.Available())) return DecodeStill(input, target, cancel);
  // An animation's frames are read again at each loop: the file is kept.
  std::vector<unsigned char> bytes = ReadWholeFile(input);
  MemoryInput header(bytes);
  PngJob job;
  Start(&job, header, cancel);
  DecodedPicture animated = DecodeApng(bytes, target, job.orientation, job.colours);
  if (!animated.image.isNull()) return animated;
  MemoryInput still(bytes);
  return DecodeStill(still, target, cancel);
}

}  // namespace kalivue
