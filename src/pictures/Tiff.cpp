// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/Tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "pictures/ExifOrientation.h"
#include "pictures/PictureLimits.h"
#include "pictures/RandomAccess.h"
#include "pictures/Resample.h"
#include "pictures/SrgbConversion.h"
#include "pictures/UprightImage.h"

namespace kalivue {

namespace {

constexpr const char* kBadTiff = "Image TIFF incorrecte";
// Rows decoded at a time: enough to amortise libtiff's set-up, few enough
// that a band of a wide picture stays small.
constexpr uint32_t kBandRows = 64;
// The most a single libtiff allocation may take.
constexpr tmsize_t kMaxAllocation = 256 * 1024 * 1024;

tmsize_t ReadProc(thandle_t handle, void* into, tmsize_t size) {
  if (size < 0) return 0;
  return static_cast<tmsize_t>(static_cast<RandomAccess*>(handle)->Read(into, static_cast<std::size_t>(size)));
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<RandomAccess*>(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = file->Position();
  if (whence == SEEK_END) base = file->Size();
  return file->Seek(base + offset) ? file->Position() : static_cast<toff_t>(-1);
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<RandomAccess*>(handle)->Size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}
// Quiet: a failure is reported by its result, once, by the caller.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffDeleter {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffDeleter>;

struct TiffFile {
  std::optional<RandomAccess> bytes;
  TiffPtr tiff;
  uint32_t width = 0;
  uint32_t height = 0;
  Orientation orientation = Orientation::Upright;
};

void Open(TiffFile* file, ByteInput& input) {
  file->bytes.emplace(input);
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) throw PictureError(kBadTiff);
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxAllocation);
  file->tiff.reset(TIFFClientOpenExt("picture", "rm", &*file->bytes, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                     MapProc, UnmapProc, options));
  TIFFOpenOptionsFree(options);
  if (!file->tiff || TIFFGetField(file->tiff.get(), TIFFTAG_IMAGEWIDTH, &file->width) != 1 ||
      TIFFGetField(file->tiff.get(), TIFFTAG_IMAGELENGTH, &file->height) != 1) {
    throw PictureError(kBadTiff);
  }
  CheckPixelBudget(file->width, file->height);
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(file->tiff.get(), TIFFTAG_ORIENTATION, &orientation);
  // TIFF's orientations are EXIF's, which took them from TIFF.
  if (orientation >= 1 && orientation <= 8) file->orientation = static_cast<Orientation>(orientation);
}

ColourDescription ColoursOf(TIFF* tiff) {
  ColourDescription colours;
  uint32_t size = 0;
  void* profile = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &size, &profile) == 1 && profile != nullptr && size > 0) {
    const auto* bytes = static_cast<const unsigned char*>(profile);
    colours.icc.assign(bytes, bytes + size);
  }
  return colours;
}

struct RgbaImageEnd {
  void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};

// Decodes the page band by band into `resampler`, rows as stored. False when
// libtiff cannot turn this page into RGBA at all.
bool ReadBands(TiffFile& file, RowResampler& resampler, const std::atomic<bool>* cancel) {
  char message[1024] = {};
  if (TIFFRGBAImageOK(file.tiff.get(), message) != 1) return false;
  TIFFRGBAImage image;
  if (TIFFRGBAImageBegin(&image, file.tiff.get(), 0, message) != 1) return false;
  const std::unique_ptr<TIFFRGBAImage, RgbaImageEnd> end(&image);
  // Asking for the page's own orientation: libtiff flips nothing, the rows
  // come as stored and are turned upright afterwards like any other picture.
  image.req_orientation = static_cast<uint16_t>(file.orientation);
  const uint32_t width = file.width;
  std::vector<uint32_t> band(static_cast<std::size_t>(width) * kBandRows);
  std::vector<uint32_t> row(width);
  for (uint32_t top = 0; top < file.height; top += kBandRows) {
    if (Cancelled(cancel)) return false;
    const uint32_t rows = std::min(kBandRows, file.height - top);
    image.row_offset = static_cast<int>(top);
    image.col_offset = 0;
    std::fill(band.begin(), band.end(), 0);
    // A band that fails part way keeps what it decoded: damage stays local.
    TIFFRGBAImageGet(&image, band.data(), width, rows);
    for (uint32_t y = 0; y < rows; ++y) {
      const uint32_t* in = band.data() + static_cast<std::size_t>(y) * width;
      // libtiff's RGBA is premultiplied, R in the low byte: over black it
      // only needs its channels put in our order.
      for (uint32_t x = 0; x < width; ++x) {
        row[x] = 0xff000000u | TIFFGetR(in[x]) << 16 | TIFFGetG(in[x]) << 8 | TIFFGetB(in[x]);
      }
      resampler.PushRow(row.data());
    }
  }
  return true;
}

}  // namespace

bool SniffTiff(std::span<const unsigned char> head) {
  if (head.size() < 4) return false;
  return (std::memcmp(head.data(), "II", 2) == 0 && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
         (std::memcmp(head.data(), "MM", 2) == 0 && head[2] == 0 && (head[3] == 42 || head[3] == 43));
}

PictureSize ReadTiffSize(ByteInput& input) {
  TiffFile file;
  Open(&file, input);
  const QSize upright =
      StoredSize(QSize(static_cast<int>(file.width), static_cast<int>(file.height)), file.orientation);
  return {upright.width(), upright.height()};
}

DecodedPicture DecodeTiff(ByteInput& input, QSize target, const std::atomic<bool>* cancel) {
  TiffFile file;
  Open(&file, input);
  const QSize stored = StoredSize(target, file.orientation);
  QImage image = BlackImage(stored.width(), stored.height());
  if (image.isNull()) return {};
  RowResampler resampler(static_cast<int>(file.width), static_cast<int>(file.height), &image);
  if (!ReadBands(file, resampler, cancel)) return {};
  resampler.Finish();
  DecodedPicture picture;
  picture.image = TurnUpright(image, file.orientation);
  SrgbConversion(ColoursOf(file.tiff.get())).Apply(&picture.image);
  return picture;
}

}  // namespace kalivue
