// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small drawing helpers shared by the demo pictures: colours as floats,
// deterministic noise and a seeded random source. Everything is
// deterministic so that two runs draw the same pictures.

#include <QImage>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace kalivue::demo {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }

inline Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Colours written as 0xRRGGBB read better in the pictures' code.
inline Rgb Hex(uint32_t v) {
  return {float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f, float(v & 255) / 255.0f};
}

inline float Clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

inline float Smoothstep(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

inline QRgb ToQRgb(Rgb c) {
  auto ch = [](float v) { return int(Clamp01(v) * 255.0f + 0.5f); };
  return qRgb(ch(c.r), ch(c.g), ch(c.b));
}

inline Rgb FromQRgb(QRgb c) { return {float(qRed(c)) / 255.0f, float(qGreen(c)) / 255.0f, float(qBlue(c)) / 255.0f}; }

// Palette of the form a + b cos(2 pi (c t + d)): smooth, cyclic colour ramps.
inline Rgb CosinePalette(float t, Rgb a, Rgb b, Rgb c, Rgb d) {
  constexpr float kTau = 6.2831853f;
  return {a.r + b.r * std::cos(kTau * (c.r * t + d.r)), a.g + b.g * std::cos(kTau * (c.g * t + d.g)),
          a.b + b.b * std::cos(kTau * (c.b * t + d.b))};
}

// Piecewise colour ramp through stops (position in [0, 1], colour), eased.
Rgb Gradient(const std::vector<std::pair<float, Rgb>>& stops, float t);

inline uint32_t HashU32(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Uniform in [0, 1) for an integer lattice point.
inline float Hash2(int x, int y, uint32_t seed) {
  return float(HashU32(uint32_t(x) * 0x9E3779B1U ^ HashU32(uint32_t(y) + seed * 0x85EBCA77U)) >> 8) *
         (1.0f / 16777216.0f);
}

inline float Hash1(int x, uint32_t seed) { return Hash2(x, 0x51ED27, seed); }

// Value noise in [-1, 1] with a smooth (quintic) fade.
float ValueNoise1(float x, uint32_t seed);
float ValueNoise2(float x, float y, uint32_t seed);

// Sums of octaves, each twice the frequency and half the amplitude.
float Fbm1(float x, int octaves, uint32_t seed);
float Fbm2(float x, float y, int octaves, uint32_t seed);
// Sharp crests: 1 - |noise|, squared, summed over octaves; in [0, 1].
float Ridged1(float x, int octaves, uint32_t seed);

// Seeded generator; std distributions differ between libraries, ours do not.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  double Uniform() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

 private:
  uint64_t state_;
};

// A coarse field of floats sampled bilinearly: soft things such as clouds
// are computed at low resolution and stretched, which keeps big pictures fast.
class Field {
 public:
  Field(int width, int height) : width_(width), height_(height), values_(size_t(width) * size_t(height)) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  float& At(int x, int y) { return values_[size_t(y) * size_t(width_) + size_t(x)]; }
  // u, v in [0, 1].
  float Sample(float u, float v) const;

 private:
  int width_, height_;
  std::vector<float> values_;
};

// Mirrors the rows above horizonY into the rows below, with ripples and a
// tint, as on still water seen from its shore.
void DrawWaterReflection(QImage& image, int horizonY, Rgb tint, float tintAmount, uint32_t seed);

}  // namespace kalivue::demo
