// SPDX-License-Identifier: GPL-3.0-or-later
// The picture list of the big folders: 100,000 pictures in 1,000 subfolders
// and 100,000 in one folder. Prints, for each, how long the first pictures
// and the whole listing take to reach the UI thread, the UI thread's longest
// delivery, the heap the list holds, a rescan that finds one new picture,
// and the shuffled cycle's costs at that size.
//
//   bench_listing tree|flat|shuffle [CACHE]   (CACHE: $TMPDIR/kalivue-bench-list, made once)
//
// One measure per process, so that the memory figure is the list's alone:
// the growth of the resident set while the list is made (the UI thread's
// list and the follower's own copy of it).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "show/FollowedList.h"
#include "show/ShuffleCycle.h"

namespace {

using kalivue::FollowedList;
using kalivue::ListEdit;

constexpr int kPictures = 100000;

// Every picture a hard link to one of a few empty files (a file takes at
// most 65,000 links): nothing here opens them.
void MakeTree(const std::string& root, int folders) {
  if (std::filesystem::exists(root + ".done")) return;
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  const int perFolder = kPictures / folders;
  char name[64];
  for (int f = 0; f < folders; ++f) {
    std::string folder = root;
    if (folders > 1) {
      std::snprintf(name, sizeof name, "/%04d", f);
      folder += name;
      mkdir(folder.c_str(), 0755);
    }
    for (int p = 0; p < perFolder; ++p) {
      const int picture = f * perFolder + p;
      const std::string source = root + ".source" + std::to_string(picture / 50000);
      if (picture % 50000 == 0) close(open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
      std::snprintf(name, sizeof name, "/IMG_%06d.jpg", picture);
      if (link(source.c_str(), (folder + name).c_str()) != 0) std::abort();
    }
  }
  close(open((root + ".done").c_str(), O_WRONLY | O_CREAT, 0644));
}

long ResidentKb() {
  FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  long kb = 0;
  while (status && std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
  if (status) std::fclose(status);
  return kb;
}

double Ms(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

void Wait(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void Measure(const char* what, const std::string& root, bool recursive) {
  const long residentBefore = ResidentKb();
  QElapsedTimer clock;
  double first = -1;
  double longest = 0;
  QElapsedTimer delivery;
  bool inDelivery = false;
  FollowedList list("*.bmp;*.gif;*.jpg", recursive);
  list.SetListener({[&](const ListEdit&) {
                      if (!inDelivery) delivery.start();
                      inDelivery = true;
                    },
                    [&] {
                      if (inDelivery) longest = std::max(longest, Ms(delivery));
                      inDelivery = false;
                      if (first < 0 && list.Count() > 0) first = Ms(clock);
                    }});
  clock.start();
  list.SetDirectory(root);
  Wait([&] { return list.Listed(); });
  const double listed = Ms(clock);
  const double memory = static_cast<double>(ResidentKb() - residentBefore) / 1024;

  // One picture more, dated in the past so it counts as settled at once.
  const std::string extra = root + (recursive ? "/0500/IMG_X.jpg" : "/IMG_X.jpg");
  close(open(extra.c_str(), O_WRONLY | O_CREAT, 0644));
  const timespec past[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  utimensat(AT_FDCWD, extra.c_str(), past, 0);
  const int before = list.Count();
  clock.restart();
  list.Rescan();
  Wait([&] { return list.Count() == before + 1; });
  const double rescan = Ms(clock);
  unlink(extra.c_str());
  Wait([&] { return list.Count() == before; });

  std::printf(
      "%-28s %7d pictures  first %7.1f ms  listed %7.1f ms  longest delivery %5.1f ms  "
      "memory %5.1f MB  rescan %7.1f ms\n",
      what, list.Count(), first, listed, longest, memory, rescan);
}

void MeasureShuffle() {
  kalivue::ShuffleCycle cycle(1);
  QElapsedTimer clock;
  clock.start();
  cycle.Begin(kPictures, -1);
  const double begin = Ms(clock);
  int position = -1;
  bool newRound = false;
  clock.restart();
  for (int i = 0; i < 1000; ++i) position = cycle.Advance(position, kPictures, newRound);
  const double step = Ms(clock) / 1000;
  clock.restart();
  for (int i = 0; i < 100; ++i) {
    cycle.Removed(kPictures / 2, position, kPictures - 1);
    cycle.Inserted(kPictures / 2, "x", position, kPictures);
  }
  const double change = Ms(clock) / 200;
  std::printf("shuffle of %d: new cycle %.2f ms, step %.4f ms, a picture in or out mid-list %.3f ms\n", kPictures,
              begin, step, change);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const char* tmp = std::getenv("TMPDIR");
  const std::string what = argc > 1 ? argv[1] : "";
  const std::string cache = argc > 2 ? argv[2] : std::string(tmp && *tmp ? tmp : "/tmp") + "/kalivue-bench-list";
  if (what == "tree") {
    MakeTree(cache + "/tree", 1000);
    Measure("1,000 subfolders of 100", cache + "/tree", true);
  } else if (what == "flat") {
    MakeTree(cache + "/flat", 1);
    Measure("one folder", cache + "/flat", false);
  } else if (what == "shuffle") {
    MeasureShuffle();
  } else {
    std::fputs("usage: bench_listing tree|flat|shuffle [CACHE]\n", stderr);
    return 2;
  }
  return 0;
}
