// SPDX-License-Identifier: GPL-3.0-or-later
// Decode-to-screen cost of a JPEG photo fitted into 1920 x 1080 (and the
// 50 MP one into 3840 x 2160), next to
// djpeg decoding the same file at the same DCT scale, in the same run.
// Photos are made with ImageMagick into a temporary folder at start
// (KALIVUE_BENCH_PHOTOS names a folder to make them in and keep instead).
// Both sides are timed in CPU time, ours on the decoding thread and djpeg's
// from its rusage, so that other load on the machine does not skew the ratio.
// DecodeOriented times the 24 MP photo with an EXIF orientation of 1 and of
// 6 (stored sideways): the same stored pixels to the same 1920 x 1080 of
// them, so the difference is the cost of turning the result upright.
// With --compare FILE... it times given files instead (see Compare).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "PictureFixtures.h"
#include "pictures/DecodePicture.h"
#include "pictures/Jpeg.h"
#include "pictures/MeasurePicture.h"

extern char** environ;

namespace {

const QSize kScreen(1920, 1080);
const QSize k4kScreen(3840, 2160);

struct Photo {
  int width, height;
};
const std::map<int, Photo> kPhotos = {{12, {4000, 3000}}, {24, {6000, 4000}}, {50, {8660, 5773}}};

// What the page view asks for in a case (megapixels, screen height): the
// photo fitted into the screen.
QSize TargetOf(const benchmark::State& state) {
  const Photo& p = kPhotos.at(static_cast<int>(state.range(0)));
  const QSize screen = state.range(1) == k4kScreen.height() ? k4kScreen : kScreen;
  return QSize(p.width, p.height).scaled(screen, Qt::KeepAspectRatio);
}

std::filesystem::path& Folder() {
  static std::filesystem::path folder;
  return folder;
}

// Plasma at a quarter of the area, enlarged, with grain: smooth regions,
// edges and sensor-like noise, about the size a camera writes at quality 90.
std::string PhotoPath(int megapixels) {
  const Photo& p = kPhotos.at(megapixels);
  const std::filesystem::path path = Folder() / ("photo" + std::to_string(megapixels) + ".jpg");
  if (!std::filesystem::exists(path)) {
    const std::string command = "convert -seed 7 -size " + std::to_string(p.width / 2) + "x" +
                                std::to_string(p.height / 2) + " plasma:fractal -resize " + std::to_string(p.width) +
                                "x" + std::to_string(p.height) + "! -attenuate 0.5 +noise Gaussian -quality 90 '" +
                                path.string() + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not make %s\n", path.c_str());
  }
  return path.string();
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

void DecodeToScreen(benchmark::State& state) {
  const std::string path = PhotoPath(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    kalivue::DecodedPicture picture = kalivue::DecodePicture(path, TargetOf(state));
    state.SetIterationTime(ThreadCpuSeconds() - start);
    if (picture.image.isNull()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(picture.image.constBits());
  }
}

// The 24 MP photo with an APP1 Exif segment naming `orientation` after SOI.
std::string OrientedPhotoPath(int orientation) {
  const std::filesystem::path path = Folder() / ("photo24-orientation" + std::to_string(orientation) + ".jpg");
  if (!std::filesystem::exists(path)) {
    const std::string photo = kalivue::fixtures::ReadFile(PhotoPath(24));
    const std::string exif =
        kalivue::fixtures::MakeExif({.bigEndian = true, .value = static_cast<std::uint16_t>(orientation)});
    const std::size_t length = exif.size() + 2;
    const std::string segment =
        std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + exif;
    kalivue::fixtures::WriteFile(path.string(), photo.substr(0, 2) + segment + photo.substr(2));
  }
  return path.string();
}

void DecodeOriented(benchmark::State& state) {
  const int orientation = static_cast<int>(state.range(0));
  const std::string path = OrientedPhotoPath(orientation);
  // Upright, the 6000 x 4000 photo stored sideways is 4000 x 6000.
  const QSize target = orientation >= 5 ? kScreen.transposed() : kScreen;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    kalivue::DecodedPicture picture = kalivue::DecodePicture(path, target);
    state.SetIterationTime(ThreadCpuSeconds() - start);
    if (picture.image.size() != target) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(picture.image.constBits());
  }
}

void Djpeg(benchmark::State& state) {
  const int megapixels = static_cast<int>(state.range(0));
  const std::string path = PhotoPath(megapixels);
  const Photo& p = kPhotos.at(megapixels);
  const std::string scale = std::to_string(kalivue::PickJpegScale(p.width, p.height, TargetOf(state))) + "/8";
  state.SetLabel("-scale " + scale);
  for (auto _ : state) {
    const char* argv[] = {"djpeg", "-scale", scale.c_str(), "-outfile", "/dev/null", path.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("djpeg not found");
      break;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    state.SetIterationTime(Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("djpeg failed");
  }
}

// Arguments: megapixels, screen height.
void Cases(benchmark::internal::Benchmark* bench) {
  bench->Args({12, 1080})->Args({24, 1080})->Args({50, 1080})->Args({50, 2160});
  bench->Unit(benchmark::kMillisecond)->UseManualTime();
}
BENCHMARK(DecodeToScreen)->Apply(Cases);
BENCHMARK(Djpeg)->Apply(Cases);
BENCHMARK(DecodeOriented)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

// --compare FILE...: for each file, Kalivue's decode to the screen and
// djpeg at the same scale, each the best CPU time of three, in milliseconds:
// "FILE KALIVUE_MS DJPEG_MS" a line.
int Compare(int count, char** files) {
  for (int i = 0; i < count; ++i) {
    const std::string path = files[i];
    kalivue::FileInput file = kalivue::OpenPictureFile(path);
    const kalivue::PictureSize size = kalivue::ReadJpegSize(file);
    const std::string scale = std::to_string(kalivue::PickJpegScale(size.width, size.height, kScreen)) + "/8";
    double ours = 1e9, theirs = 1e9;
    for (int run = 0; run < 3; ++run) {
      const double start = ThreadCpuSeconds();
      const kalivue::DecodedPicture picture = kalivue::DecodePicture(path, kScreen);
      ours = std::min(ours, ThreadCpuSeconds() - start);
      if (picture.image.isNull()) return 1;
      const char* argv[] = {"djpeg", "-scale", scale.c_str(), "-outfile", "/dev/null", path.c_str(), nullptr};
      pid_t pid = 0;
      if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 1;
      int status = 0;
      rusage usage{};
      wait4(pid, &status, 0, &usage);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
      theirs = std::min(theirs, Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
    }
    std::printf("%s %.1f %.1f\n", path.c_str(), ours * 1000, theirs * 1000);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--compare") return Compare(argc - 2, argv + 2);
  const char* keep = std::getenv("KALIVUE_BENCH_PHOTOS");
  char pattern[] = "/tmp/kalivue-bench-XXXXXX";
  if (keep != nullptr) {
    Folder() = keep;
    std::filesystem::create_directories(Folder());
  } else if (mkdtemp(pattern) != nullptr) {
    Folder() = pattern;
  } else {
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (keep == nullptr) std::filesystem::remove_all(Folder());
  return 0;
}
