// SPDX-License-Identifier: GPL-3.0-or-later
// Frame cost of each reveal transition. Each benchmark makes the frames of
// one whole transition (120 steps of progress) over and over and reports the
// 95th percentile and the worst single frame, in milliseconds, two ways:
//   View/...         as the page view draws it: the first frame from scratch,
//                    each later one moved on from the one before
//                    (AdvanceTransition), then what changed (its repaint
//                    region) copied to a window-sized image as the view's
//                    paint copies it to the window;
//   FromScratch/...  every frame made whole by RenderTransition.
// View/23_fade/... is the cross-fade as the view paints it on screen: every
// frame blended whole, straight into the window-sized image.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include "view/RepaintRegion.h"
#include "view/Transitions.h"

namespace {

using kalivue::AdvanceTransition;
using kalivue::MostRepaintRects;
using kalivue::PaintEachArea;
using kalivue::RenderTransition;
using kalivue::RepaintRegion;
using kalivue::RevealMask;

constexpr int kSteps = 120;  // about one transition at 60 frames a second

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Percentile95(std::vector<double>& values) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

QImage Frame(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.fillRect(QRect(size.width() / 8, 0, size.width() * 3 / 4, size.height()), colour);
  return image;
}

// ViewWayland: the view on Wayland, where a frame sends at most 128
// rectangles (it differs for the ring and the dissolve only).
enum class Way { View, ViewWayland, FromScratch };

void RenderFrames(benchmark::State& state, int kind, QSize size, Way way) {
  const QImage from = Frame(size, Qt::darkRed), to = Frame(size, Qt::darkBlue);
  QImage out;
  QImage window(size, QImage::Format_RGB32);
  RevealMask mask;
  std::vector<double> cpu, wall, copy, rects;
  std::uint32_t seed = 7;
  int step = 0;
  double since = 0.0;
  for (auto _ : state) {
    const double progress = (step + 0.5) / kSteps;
    const double cpuStart = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    if (kind == kalivue::kFadeKind) {
      // As the view paints the fade on screen: the whole frame blended
      // straight into the window's image; nothing else to copy.
      kalivue::BlendFrames(from, to, progress, window.rect(), window);
    } else if (way != Way::FromScratch && step > 0) {
      AdvanceTransition(to, kind, since, progress, seed, out, mask);
    } else {
      RenderTransition(from, to, kind, progress, seed, out, mask);
    }
    if (way != Way::FromScratch && kind != kalivue::kFadeKind) {
      const double copyStart = ThreadCpuMs();
      const int mostRects = MostRepaintRects(way == Way::ViewWayland ? "wayland" : "xcb");
      const QRegion changed = step > 0 ? RepaintRegion(mask, 1.0, mostRects) : QRegion(out.rect());
      QPainter painter(&window);
      PaintEachArea(painter, changed, [&](const QRect& area) { painter.drawImage(area.topLeft(), out, area); });
      copy.push_back(ThreadCpuMs() - copyStart);
      rects.push_back(changed.rectCount());
    }
    benchmark::DoNotOptimize(out.constBits());
    benchmark::DoNotOptimize(window.constBits());
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    cpu.push_back(ThreadCpuMs() - cpuStart);
    since = progress;
    if (++step == kSteps) {
      step = 0;
      ++seed;
    }
  }
  if (!cpu.empty()) {
    state.counters["cpu_p95_ms"] = Percentile95(cpu);
    state.counters["cpu_max_ms"] = cpu.back();
    state.counters["wall_p95_ms"] = Percentile95(wall);
  }
  // Of which the copy to the window.
  if (!copy.empty()) state.counters["copy_p95_ms"] = Percentile95(copy);
  // Rectangles sent to the window system per frame.
  if (!rects.empty()) state.counters["rects_p95"] = Percentile95(rects);
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& [way, wayName] : {std::pair(Way::View, "View"), std::pair(Way::ViewWayland, "ViewWayland"),
                                     std::pair(Way::FromScratch, "FromScratch")}) {
    for (const QSize size : {QSize(1920, 1080), QSize(3840, 2160)}) {
      for (const kalivue::TransitionKind& kind : kalivue::TransitionKinds()) {
        if (way == Way::ViewWayland && kind.number != 2 && kind.number != 3 && kind.number != 12) continue;
        std::string name = std::string(wayName) + "/" + std::to_string(kind.number) + " " + kind.name + "/" +
                           std::to_string(size.width()) + "x" + std::to_string(size.height());
        std::replace(name.begin(), name.end(), ' ', '_');
        benchmark::RegisterBenchmark(
            name.c_str(),
            [kind = kind.number, size, way = way](benchmark::State& state) { RenderFrames(state, kind, size, way); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kSteps * 4);
      }
      if (way != Way::View) continue;
      const std::string name = "View/23_fade/" + std::to_string(size.width()) + "x" + std::to_string(size.height());
      benchmark::RegisterBenchmark(
          name.c_str(), [size](benchmark::State& state) { RenderFrames(state, kalivue::kFadeKind, size, Way::View); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(kSteps * 4);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
