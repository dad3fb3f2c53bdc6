// SPDX-License-Identifier: GPL-3.0-or-later
// Each of today's formats: Kalivue's decode of a 12 MP photo fitted into
// 1920 x 1080, next to the library's own bare decode of the same file to
// full-size RGB (a minimal call of libpng, libwebp, libheif, libjxl,
// libtiff; nothing written), in one run. Both sides are timed the same way:
// wall time, and the CPU time of the whole process, since libheif decodes
// on threads of its own (libjxl, given no parallel runner on either side,
// on the calling thread).
// Photos are made once with ImageMagick and the formats' encoders into
// KALIVUE_BENCH_PHOTOS (default: a temporary folder removed at the end).
// SrgbConversion times the colour conversion of a 1920 x 1080 picture
// tagged Adobe RGB: what a picture with a profile costs more.
// With --peak-rss FILE W H it decodes FILE to W x H once and prints the
// process's peak RSS instead.
#include <benchmark/benchmark.h>
#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <libheif/heif.h>
#include <png.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/decode.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pictures/DecodePicture.h"
#include "pictures/SrgbConversion.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
const QSize kTarget = QSize(kWidth, kHeight).scaled(QSize(1920, 1080), Qt::KeepAspectRatio);

std::filesystem::path& Folder() {
  static std::filesystem::path folder;
  return folder;
}

std::string Source() {
  const std::filesystem::path path = Folder() / "photo.png";
  if (!std::filesystem::exists(path)) {
    const std::string command = "convert -seed 7 -size " + std::to_string(kWidth / 2) + "x" +
                                std::to_string(kHeight / 2) + " plasma:fractal -resize " + std::to_string(kWidth) +
                                "x" + std::to_string(kHeight) + "! -attenuate 0.5 +noise Gaussian PNG24:'" +
                                path.string() + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not make %s\n", path.c_str());
  }
  return path.string();
}

struct Format {
  const char* extension;
  const char* encode;  // "{in}" the PNG source, "{out}" the file
};
const Format kFormats[] = {
    {"png", "cp {in} {out}"},
    {"webp", "cwebp -quiet -q 85 {in} -o {out}"},
    {"heic", "heif-enc -q 80 {in} -o {out}"},
    {"avif", "avifenc -s 8 -j 2 {in} {out}"},
    {"jxl", "cjxl -d 1 {in} {out}"},
    {"tif", "convert {in} -compress lzw {out}"},
};

std::string PhotoOf(int format) {
  const Format& f = kFormats[format];
  const std::filesystem::path path = Folder() / (std::string("photo.") + f.extension);
  if (!std::filesystem::exists(path)) {
    std::string command = f.encode;
    command.replace(command.find("{in}"), 4, Source());
    command.replace(command.find("{out}"), 5, path.string());
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
      std::fprintf(stderr, "could not make %s\n", path.c_str());
  }
  return path.string();
}

std::vector<unsigned char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Ours(benchmark::State& state) {
  const std::string path = PhotoOf(static_cast<int>(state.range(0)));
  state.SetLabel(kFormats[state.range(0)].extension);
  for (auto _ : state) {
    kalivue::DecodedPicture picture = kalivue::DecodePicture(path, kTarget);
    if (picture.image.size() != kTarget) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(picture.image.constBits());
  }
}

// The library alone: the file read and decoded to 8-bit RGB at full size.
bool BareDecode(const std::string& extension, const std::string& path, std::vector<unsigned char>* rgb) {
  const std::vector<unsigned char> bytes = Bytes(path);
  if (extension == "png") {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return false;
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
  }
  if (extension == "webp") {
    int w = 0, h = 0;
    uint8_t* out = WebPDecodeRGB(bytes.data(), bytes.size(), &w, &h);
    WebPFree(out);
    return out != nullptr;
  }
  if (extension == "heic" || extension == "avif") {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    bool ok = heif_context_read_from_memory_without_copy(context, bytes.data(), bytes.size(), nullptr).code ==
                  heif_error_Ok &&
              heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
              heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
                  heif_error_Ok;
    if (image != nullptr) heif_image_release(image);
    if (handle != nullptr) heif_image_handle_release(handle);
    heif_context_free(context);
    return ok;
  }
  if (extension == "jxl") {
    const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_FULL_IMAGE);
    JxlDecoderSetInput(decoder.get(), bytes.data(), bytes.size());
    JxlDecoderCloseInput(decoder.get());
    const JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (;;) {
      const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
      if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
        std::size_t size = 0;
        JxlDecoderImageOutBufferSize(decoder.get(), &format, &size);
        rgb->resize(size);
        JxlDecoderSetImageOutBuffer(decoder.get(), &format, rgb->data(), size);
      } else if (status == JXL_DEC_FULL_IMAGE) {
        return true;
      } else {
        return false;
      }
    }
  }
  if (extension == "tif") {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return false;
    uint32_t w = 0, h = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> raster(static_cast<std::size_t>(w) * h);
    const bool ok = TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
    TIFFClose(tiff);
    return ok;
  }
  return false;
}

void Bare(benchmark::State& state) {
  const std::string extension = kFormats[state.range(0)].extension;
  const std::string path = PhotoOf(static_cast<int>(state.range(0)));
  state.SetLabel(extension);
  std::vector<unsigned char> rgb;
  for (auto _ : state) {
    const bool ok = BareDecode(extension, path, &rgb);
    if (!ok) state.SkipWithError("decode failed");
  }
}

void SrgbConversion(benchmark::State& state) {
  kalivue::ColourDescription adobe;
  const std::vector<unsigned char> icc = Bytes("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");
  adobe.icc = icc;
  QImage image(1920, 1080, QImage::Format_RGB32);
  image.fill(0x5c8b44);
  for (auto _ : state) kalivue::SrgbConversion(adobe).Apply(&image);
}

void Formats(benchmark::internal::Benchmark* bench) {
  for (int i = 0; i < static_cast<int>(std::size(kFormats)); ++i) bench->Arg(i);
  bench->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}
BENCHMARK(Ours)->Apply(Formats);
BENCHMARK(Bare)->Apply(Formats);
BENCHMARK(SrgbConversion)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

int PeakRss(const char* path, int width, int height) {
  const kalivue::DecodedPicture picture = kalivue::DecodePicture(path, QSize(width, height));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%s to %dx%d: %s, peak RSS %ld MB\n", path, width, height, picture.image.isNull() ? "failed" : "decoded",
              usage.ru_maxrss / 1024);
  return picture.image.isNull() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--peak-rss") == 0)
    return PeakRss(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  const char* kept = std::getenv("KALIVUE_BENCH_PHOTOS");
  const bool temporary = kept == nullptr || kept[0] == '\0';
  Folder() = temporary ? std::filesystem::temp_directory_path() / ("kalivue-formats-" + std::to_string(getpid()))
                       : std::filesystem::path(kept);
  std::filesystem::create_directories(Folder());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (temporary) std::filesystem::remove_all(Folder());
  return 0;
}
