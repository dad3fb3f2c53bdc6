// SPDX-License-Identifier: GPL-3.0-or-later
#include "Painting.h"

#include <algorithm>

namespace kalivue::demo {

namespace {

// Computes repeatable noise, eased colour ramps, bilinear samples and a water reflection for the
// pictures. Hashed lattice values are blended by Fade and Lerp into value noise, and the octave
// sums call that noise once per octave with a shifted seed. The reflection uses the same noise to
// displace the pixels it copies. No state is kept between calls, so equal arguments give equal
// results.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

float ValueNoise1(float x, uint32_t seed) {
  // Floor, unlike a plain int cast, keeps the fraction in [0, 1) for negative x: -0.25 gives cell
  // -1 and fraction 0.75.
  const float fx = std::floor(x);
  const int ix = int(fx);
  const float t = Fade(x - fx);
  return Lerp(Hash1(ix, seed), Hash1(ix + 1, seed), t) * 2 - 1;
}

float ValueNoise2(float x, float y, uint32_t seed) {
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const int ix = int(fx);
  const int iy = int(fy);
  const float tx = Fade(x - fx);
  const float ty = Fade(y - fy);
  const float top = Lerp(Hash2(ix, iy, seed), Hash2(ix + 1, iy, seed), tx);
  const float bottom = Lerp(Hash2(ix, iy + 1, seed), Hash2(ix + 1, iy + 1, seed), tx);
  return Lerp(top, bottom, ty) * 2 - 1;
}

float Fbm1(float x, int octaves, uint32_t seed) {
  float sum = 0, amplitude = 0.5f, frequency = 1;
  for (int i = 0; i < octaves; ++i) {
    // Amplitudes of 0.5, 0.25, 0.125 and so on keep the sum within [-1, 1]; three octaves reach at
    // most 0.875.
    sum += amplitude * ValueNoise1(x * frequency, seed + uint32_t(i) * 101U);
    amplitude *= 0.5f;
    frequency *= 2.03f;
  }
  return sum;
}

float Fbm2(float x, float y, int octaves, uint32_t seed) {
  float sum = 0, amplitude = 0.5f, frequency = 1;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * ValueNoise2(x * frequency, y * frequency, seed + uint32_t(i) * 101U);
    amplitude *= 0.5f;
    frequency *= 2.03f;
  }
  return sum;
}

float Ridged1(float x, int octaves, uint32_t seed) {
  float sum = 0, amplitude = 0.5f, frequency = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    const float n = 1 - std::fabs(ValueNoise1(x * frequency, seed + uint32_t(i) * 101U));
    sum += amplitude * n * n;
    norm += amplitude;
    amplitude *= 0.5f;
    frequency *= 2.1f;
  }
  // Dividing by the summed amplitudes fills [0, 1] whatever the octave count, which must be at
  // least 1 for norm to be nonzero.
  return sum / norm;
}

// Stops must be non-empty and in ascending order; t beyond either end takes the end colour. With
// stops at 0 and 0.5, t = 0.125 gives k = 0.25, eased to about 0.156.
Rgb Gradient(const std::vector<std::pair<float, Rgb>>& stops, float t) {
  if (t <= stops.front().first) return stops.front().second;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].first) {
      const float k = (t - stops[i - 1].first) / (stops[i].first - stops[i - 1].first);
      return Mix(stops[i - 1].second, stops[i].second, Smoothstep(0, 1, k));
    }
  }
  return stops.back().second;
}

float Field::Sample(float u, float v) const {
  const float x = std::clamp(u, 0.0f, 1.0f) * float(width_ - 1);
  const float y = std::clamp(v, 0.0f, 1.0f) * float(height_ - 1);
  // Stopping one cell early leaves a right and a lower neighbour to read: at u = 1 in a field 5
  // wide, x0 = 3 and tx = 1, which is the last column. The field needs two columns and two rows.
  const int x0 = std::min(int(x), width_ - 2);
  const int y0 = std::min(int(y), height_ - 2);
  const float tx = x - float(x0);
  const float ty = y - float(y0);
  const float* row0 = &values_[size_t(y0) * size_t(width_)];
  const float* row1 = row0 + width_;
  return Lerp(Lerp(row0[x0], row0[x0 + 1], tx), Lerp(row1[x0], row1[x0 + 1], tx), ty);
}

void DrawWaterReflection(QImage& image, int horizonY, Rgb tint, float tintAmount, uint32_t seed) {
  const int width = image.width();
  const int height = image.height();
  const float scale = float(height) / 1000.0f;
  for (int y = horizonY; y < height; ++y) {
    const float depth = float(y - horizonY) / float(std::max(1, height - horizonY));
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Ripples stretch horizontally and grow towards the viewer.
    const float amplitude = (1.5f + 14.0f * depth) * scale;
    const float rowFrequency = 0.9f / (scale * (0.35f + 1.6f * depth));
    for (int x = 0; x < width; ++x) {
      const float ripple = ValueNoise2(float(x) * 0.012f / scale, float(y) * rowFrequency, seed);
      const int sx = std::clamp(x + int(ripple * amplitude), 0, width - 1);
      // Mirrors about the horizon: with horizonY 100, row 100 copies row 99 and row 110 copies row
      // 89, before the ripple. The clamp keeps the source above the horizon, so rows already
      // painted here are not read back; horizonY must be at least 1.
      const int sy = std::clamp(2 * horizonY - y - 1 + int(ripple * amplitude * 0.5f), 0, horizonY - 1);
      const Rgb src = FromQRgb(reinterpret_cast<const QRgb*>(image.constScanLine(sy))[sx]);
      const float shade = 0.82f + 0.08f * ripple;
      out[x] = ToQRgb(Mix(src * shade, tint, Clamp01(tintAmount + 0.25f * depth)));
    }
  }
}

}  // namespace kalivue::demo
