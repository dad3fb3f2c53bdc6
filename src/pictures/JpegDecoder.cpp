// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <optional>
#include <vector>

#include "pictures/Jpeg.h"
#include "pictures/JpegSetup.h"
#include "pictures/Resample.h"
#include "pictures/SrgbConversion.h"
#include "pictures/UprightImage.h"

namespace kalivue {

namespace {

// Everything the decode touches lives here, outside the frame that calls
// setjmp, so a longjmp out of libjpeg skips no destructor.
struct JpegJob {
  jpeg_decompress_struct info;
  jpeg::ErrorManager error;
  jpeg::SourceManager source;
  jpeg::ExifCapture exif;
  QSize target;  // upright
  Orientation orientation = Orientation::Upright;
  QImage image;
  std::optional<RowResampler> resampler;
  std::vector<uint32_t> converted;
  bool cmykInverted = false;
  ColourDescription colours;
};

// The ICC profile the APP2 segments carry, if any.
void ReadProfile(JpegJob* job) {
  JOCTET* profile = nullptr;
  unsigned int length = 0;
  if (jpeg_read_icc_profile(&job->info, &profile, &length) == 0 || profile == nullptr) return;
  job->colours.icc.assign(profile, profile + length);
  std::free(profile);
}

void MakeResampler(JpegJob* job) {
  job->image = QImage(StoredSize(job->target, job->orientation), QImage::Format_RGB32);
  if (job->image.isNull()) return;
  job->image.fill(Qt::black);
  job->resampler.emplace(static_cast<int>(job->info.output_width), static_cast<int>(job->info.output_height),
                         &job->image);
  if (job->info.out_color_space == JCS_CMYK) job->converted.resize(job->info.output_width);
}

// CMYK rows to 0x00RRGGBB. Adobe writes its CMYK inverted; YCCK arrives
// here already turned into that same inverted CMYK by libjpeg.
const uint32_t* ConvertRow(JpegJob* job, const JSAMPLE* row) {
  if (job->info.out_color_space != JCS_CMYK) return reinterpret_cast<const uint32_t*>(row);
  const bool inverted = job->cmykInverted;
  for (size_t x = 0; x < job->converted.size(); ++x) {
    unsigned c = row[4 * x], m = row[4 * x + 1], y = row[4 * x + 2], k = row[4 * x + 3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    const unsigned r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
    job->converted[x] = r << 16 | g << 8 | b;
  }
  return job->converted.data();
}

// Returns false when nothing usable decoded. Only trivially destructible
// locals here: libjpeg may longjmp back into this frame.
bool RunJpeg(JpegJob* job, const std::atomic<bool>* cancel) {
  jpeg_decompress_struct* info = &job->info;
  if (setjmp(job->error.jump)) return job->resampler.has_value();
  jpeg_read_header(info, TRUE);
  job->orientation = jpeg::OrientationOf(job->exif);
  ReadProfile(job);
  if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK) {
    info->out_color_space = JCS_CMYK;
    job->cmykInverted = info->saw_Adobe_marker;
  } else {
    info->out_color_space = JCS_EXT_BGRX;
  }
  info->scale_num =
      static_cast<unsigned>(PickJpegScale(static_cast<int>(info->image_width), static_cast<int>(info->image_height),
                                          StoredSize(job->target, job->orientation)));
  info->scale_denom = 8;
  jpeg_start_decompress(info);
  // A multi-scan file was read whole by now: what it holds is a complete,
  // if coarse, picture even when the data ran out.
  const bool keepAfterEnd = jpeg_has_multiple_scans(info);
  if ((job->source.ended || job->error.dataEnded) && !keepAfterEnd) return false;
  MakeResampler(job);
  if (!job->resampler) return false;
  const JDIMENSION stride = info->output_width * 4;
  const int batch = info->rec_outbuf_height > 0 ? info->rec_outbuf_height : 1;
  JSAMPARRAY rows = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, stride,
                                               static_cast<JDIMENSION>(batch));
  while (info->output_scanline < info->output_height) {
    if (Cancelled(cancel)) return false;
    const JDIMENSION got = jpeg_read_scanlines(info, rows, static_cast<JDIMENSION>(batch));
    // Rows made after the data ran out are made of nothing: leave them black.
    if (got == 0 || ((job->source.ended || job->error.dataEnded) && !keepAfterEnd)) break;
    for (JDIMENSION r = 0; r < got; ++r) job->resampler->PushRow(ConvertRow(job, rows[r]));
  }
  return true;
}

}  // namespace

int PickJpegScale(int width, int height, QSize target) {
  for (int m = 1; m < 8; ++m) {
    const long w = (static_cast<long>(width) * m + 7) / 8;
    const long h = (static_cast<long>(height) * m + 7) / 8;
    if (w >= target.width() && h >= target.height()) return m;
  }
  return 8;
}

DecodedPicture DecodeJpeg(ByteInput& input, QSize target, const std::atomic<bool>* cancel) {
  auto job = std::make_unique<JpegJob>();
  job->target = target;
  if (setjmp(job->error.jump)) {
    jpeg_destroy_decompress(&job->info);
    return {};
  }
  jpeg::Create(&job->info, &job->error, &job->source, &input, cancel);
  jpeg::CaptureExif(&job->info, &job->exif);
  jpeg_save_markers(&job->info, JPEG_APP0 + 2, 0xFFFF);
  job->info.mem->max_memory_to_use = kJpegMemoryCap;

  bool ok = false;
  try {
    ok = RunJpeg(job.get(), cancel);
  } catch (...) {
    ok = false;
  }
  jpeg_destroy_decompress(&job->info);
  if (!ok || !job->resampler || Cancelled(cancel)) return {};
  job->resampler->Finish();
  DecodedPicture picture;
  picture.image = TurnUpright(job->image, job->orientation);
  SrgbConversion(job->colours).Apply(&picture.image);
  return picture;
}

}  // namespace kalivue
