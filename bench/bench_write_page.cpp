// SPDX-License-Identifier: GPL-3.0-or-later
// WritePage for 1, 24 and 50 MP pictures of each format, beside the time of
// reading each file once (what `cat FILE >/dev/null` does, without starting
// a process) and the time of that cat process itself, measured in the same run. The pictures are made at start in a
// temporary folder and removed at the end.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "PictureFixtures.h"
#include "page/Caption.h"
#include "page/PageWriter.h"

namespace {

using namespace kalivue;

struct Size {
  const char* name;
  int width;
  int height;
};

constexpr Size kSizes[] = {{"1MP", 1000, 1000}, {"24MP", 6000, 4000}, {"50MP", 8660, 5774}};

void ReadOnce(benchmark::State& state, const std::string& path) {
  std::vector<char> buffer(128 * 1024);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      state.SkipWithError("cannot open");
      return;
    }
    std::size_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::size_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
}

// The stated reference itself: a `cat FILE >/dev/null` process.
void CatOnce(benchmark::State& state, const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string program = "cat";
  std::string file = path;
  char* args[] = {program.data(), file.data(), nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawnp(&pid, "cat", &actions, nullptr, args, environ) != 0) {
      state.SkipWithError("cannot start cat");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

void WriteOnePage(benchmark::State& state, const std::string& picture, const std::string& page, bool caption) {
  PictureHolder holder;
  PageWriter writer(
      holder, page,
      [] {
        return ScreenSize{1920, 1080};
      },
      [] { return false; });
  // The caption as the show makes it: the day from the header just read.
  const std::string folder = std::filesystem::path(picture).parent_path().string() + "/";
  if (caption) {
    writer.SetCaption([&folder](const std::string& path, DateTaken taken) {
      return CaptionText(taken, path, folder, QLocale(QLocale::French, QLocale::France));
    });
  }
  for (auto _ : state) writer.WritePage(picture, true);
  state.counters["width"] = holder.Width();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/kalivue-bench-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  // The page goes where the program puts it (tmpfs under XDG_RUNTIME_DIR on
  // most desktops, else /tmp), beside the real page rather than over it.
  const std::string page = std::filesystem::path(SlidePagePath()).parent_path() / "bench-page.htm";
  std::cerr << "Page: " << page << "\n";

  std::cerr << "Making pictures in " << folder << "...\n";
  std::vector<std::string> pictures;
  for (const Size& size : kSizes) {
    const std::string stem = folder + "/" + size.name;
    fixtures::WriteFile(stem + ".jpg",
                        fixtures::MakeJpeg({.width = size.width,
                                            .height = size.height,
                                            .quality = 85,
                                            .noise = true,
                                            .metadataBytes = 60000,
                                            .exif = fixtures::MakeExif({.dateTaken = "2023:07:14 18:30:05"})}));
    fixtures::WriteFile(stem + ".gif",
                        fixtures::MakeGif({.screenWidth = size.width, .screenHeight = size.height, .noise = true}));
    fixtures::WriteFile(stem + ".bmp", fixtures::MakeBmp({.width = size.width, .height = size.height}));
    for (const char* extension : {".jpg", ".gif", ".bmp"}) {
      const std::string path = stem + extension;
      const std::string label = std::string(extension + 1) + "/" + size.name;
      benchmark::RegisterBenchmark(("WritePage/" + label).c_str(), WriteOnePage, path, page, false)->UseRealTime();
      benchmark::RegisterBenchmark(("WritePageCaption/" + label).c_str(), WriteOnePage, path, page, true)
          ->UseRealTime();
      benchmark::RegisterBenchmark(("ReadFile/" + label).c_str(), ReadOnce, path)->UseRealTime();
      benchmark::RegisterBenchmark(("Cat/" + label).c_str(), CatOnce, path)->UseRealTime();
      std::cerr << label << ": " << std::filesystem::file_size(path) << " bytes\n";
    }
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
  std::filesystem::remove(page);
  return 0;
}
