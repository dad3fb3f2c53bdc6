// SPDX-License-Identifier: GPL-3.0-or-later
// Escape-time fractals and a palette plasma, all written straight into
// scanlines: millions of pixels through QPainter would be far too slow.

#include "Painting.h"
#include "Pictures.h"

#include <cmath>

namespace kalivue::demo {

namespace {

// Smooth iteration count for z -> z^2 + c, or -1 for points that stay bounded.
double Escape(double zx, double zy, double cx, double cy, int maxIterations) {
  for (int i = 0; i < maxIterations; ++i) {
    const double xx = zx * zx, yy = zy * zy;
    if (xx + yy > 256.0) return double(i) + 1.0 - std::log2(0.5 * std::log(xx + yy));
    zy = 2 * zx * zy + cy;
    zx = xx - yy + cx;
  }
  return -1;
}

// The main cardioid and the period-2 bulb never escape: skip their iterations.
bool InsideMainBulbs(double x, double y) {
  const double q = (x - 0.25) * (x - 0.25) + y * y;
  if (q * (q + (x - 0.25)) <= 0.25 * y * y) return true;
  return (x + 1) * (x + 1) + y * y <= 0.0625;
}

// Averages four samples per pixel: fractal edges alias badly otherwise.
template <typename Shade>
QImage RenderSupersampled(int width, int height, double centreX, double centreY, double spanX, Shade shade) {
  QImage image(width, height, QImage::Format_RGB32);
  const double step = spanX / double(width);
  const double left = centreX - spanX / 2, top = centreY + step * double(height) / 2;
  const double offsets[2] = {0.25, 0.75};
  for (int y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      Rgb sum;
      for (double oy : offsets)
        for (double ox : offsets) sum = sum + shade(left + (double(x) + ox) * step, top - (double(y) + oy) * step);
      out[x] = ToQRgb(sum * 0.25f);
    }
  }
  return image;
}

// Cyclic ramps: the first and last stops match, so bands wrap without a seam.
const std::vector<std::pair<float, Rgb>> kJuliaRamp = {{0.0f, Hex(0x0b1d51)},  {0.25f, Hex(0x2a6fdb)},
                                                       {0.45f, Hex(0xf4f1de)}, {0.65f, Hex(0xf2a93b)},
                                                       {0.82f, Hex(0x7a1f2b)}, {1.0f, Hex(0x0b1d51)}};
const std::vector<std::pair<float, Rgb>> kPlasmaRamp = {
    {0.0f, Hex(0x2d0b59)},  {0.18f, Hex(0xb5179e)}, {0.36f, Hex(0xf77f00)}, {0.5f, Hex(0xfcbf49)},
    {0.68f, Hex(0x2a9d8f)}, {0.84f, Hex(0x14213d)}, {1.0f, Hex(0x2d0b59)}};

}  // namespace

QImage DrawMandelbrot(int width, int height) {
  const int maxIterations = 700;
  return RenderSupersampled(width, height, -0.74529, 0.11307, 0.0135, [&](double x, double y) {
    if (InsideMainBulbs(x, y)) return Hex(0x05030a);
    const double n = Escape(0, 0, x, y, maxIterations);
    if (n < 0) return Hex(0x05030a);
    const float t = float(std::sqrt(n) * 0.22);
    return CosinePalette(t, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.1f, 0.2f}) *
           Smoothstep(0.0f, 6.0f, float(n));
  });
}

QImage DrawJulia(int width, int height) {
  const int maxIterations = 300;
  const double aspect = double(width) / double(height);
  return RenderSupersampled(width, height, 0, 0, 1.9 * aspect, [&](double x, double y) {
    const double n = Escape(x, y, -0.7269, 0.1889, maxIterations);
    if (n < 0) return Hex(0x0b0820);
    const float t = float(std::fmod(std::sqrt(n) * 0.16, 1.0));
    return Gradient(kJuliaRamp, t) * Smoothstep(0.0f, 1.0f, float(n) / 6.0f);
  });
}

QImage DrawPlasma(int width, int height) {
  QImage image(width, height, QImage::Format_Indexed8);
  QList<QRgb> palette;
  for (int i = 0; i < 256; ++i) palette.append(ToQRgb(Gradient(kPlasmaRamp, float(i) / 256.0f)));
  image.setColorTable(palette);
  const float scale = 960.0f / float(height);
  for (int y = 0; y < height; ++y) {
    uchar* out = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const float fx = float(x) * scale, fy = float(y) * scale;
      const float dx = fx - 520, dy = fy - 260;
      const float v = std::sin(fx * 0.021f) + std::sin(fy * 0.017f + 1.0f) + std::sin((fx + fy) * 0.011f) +
                      std::sin(std::sqrt(dx * dx + dy * dy) * 0.03f);
      out[x] = uchar(int((v + 4.0f) * 64.0f) & 255);
    }
  }
  return image;
}

}  // namespace kalivue::demo
