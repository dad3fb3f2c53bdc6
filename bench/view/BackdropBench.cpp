// SPDX-License-Identifier: GPL-3.0-or-later
// The blurred backdrop's cost: MakeBackdrop from a portrait photo as the
// decode cache has it (fitted to the screen's height), for a 1080p and a 4K
// screen, in CPU time of the thread (the decode worker's cost).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "view/Backdrop.h"

namespace {

// A busy portrait: gradients and stripes, so that nothing is uniform.
QImage Portrait(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x)
      row[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), (x ^ y) & 0xff);
  }
  return image;
}

void Backdrop(benchmark::State& state, QSize picture, QSize screen) {
  const QImage image = Portrait(picture);
  for (auto _ : state) {
    QImage backdrop = kalivue::MakeBackdrop(image, screen);
    benchmark::DoNotOptimize(backdrop.constBits());
  }
}

}  // namespace

BENCHMARK_CAPTURE(Backdrop, portrait_1080p, QSize(608, 1080), QSize(1920, 1080))
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Backdrop, portrait_4K, QSize(1215, 2160), QSize(3840, 2160))
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

BENCHMARK_MAIN();
