// SPDX-License-Identifier: GPL-3.0-or-later
/* Writes a photo-like JPEG for the screen benchmarks: fractal light and
 * shade in one dominant hue (a different hue for every seed), hard-edged
 * shapes and sensor-like grain, so that it compresses and decodes like a
 * real photograph rather than a flat test card.
 *
 *   make_picture OUT.jpg WIDTH HEIGHT SEED [QUALITY]
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>

// Builds a picture by summing ten grids of random values, each finer and fainter than the last,
// into a brightness per pixel, then tints it, lays discs over it and adds noise. Every random
// number comes from one shared generator, so the order of draws (grids, then shapes, then grain
// row by row) is part of the result, and the same arguments give the same pixels. Rows go to
// libjpeg as they are made, so only one is held in memory.
enum { kOctaves = 10, kShapes = 40 };

// Must never be zero: the shifts and xors in Next would then return zero for good.
static uint64_t state;

static uint64_t Next(void) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// Keeps the top 53 bits, as many as a double holds exactly, so the result is at least 0 and below
// 1.
static double Unit(void) { return (double)(Next() >> 11) / (double)(1ULL << 53); }

typedef struct {
  int cell, columns, rows;
  float* values;
} Octave;

static float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Blends the four grid values around the pixel. It reads one column and one row past the pixel's
// cell, so the grid must extend that far.
static float Sample(const Octave* o, int x, int y) {
  const float fx = (float)x / (float)o->cell, fy = (float)y / (float)o->cell;
  const int ix = (int)fx, iy = (int)fy;
  const float tx = Smooth(fx - (float)ix), ty = Smooth(fy - (float)iy);
  const float* row0 = o->values + (size_t)iy * o->columns;
  const float* row1 = row0 + o->columns;
  const float a = row0[ix] + (row0[ix + 1] - row0[ix]) * tx;
  const float b = row1[ix] + (row1[ix + 1] - row1[ix]) * tx;
  return a + (b - a) * ty;
}

static void HueToRgb(double hue, double saturation, double light, double rgb[3]) {
  /* HSL to RGB, hue in turns. */
  const double c = (1.0 - fabs(2.0 * light - 1.0)) * saturation;
  const double h = fmod(hue, 1.0) * 6.0;
  // The second strongest channel: hue 0.25 gives h = 1.5 and x = c / 2, so red is half of green
  // before m is added.
  const double x = c * (1.0 - fabs(fmod(h, 2.0) - 1.0));
  double r = 0, g = 0, b = 0;
  if (h < 1) r = c, g = x;
  else if (h < 2) r = x, g = c;
  else if (h < 3) g = c, b = x;
  else if (h < 4) g = x, b = c;
  else if (h < 5) r = x, b = c;
  else r = c, b = x;
  const double m = light - c / 2.0;
  rgb[0] = r + m, rgb[1] = g + m, rgb[2] = b + m;
}

typedef struct {
  double x, y, radius, light;
} Shape;

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: make_picture OUT.jpg WIDTH HEIGHT SEED [QUALITY]\n");
    return 1;
  }
  const int width = atoi(argv[2]), height = atoi(argv[3]), seed = atoi(argv[4]);
  const int quality = argc > 5 ? atoi(argv[5]) : 90;
  if (width <= 0 || height <= 0) return 1;
  state = 0x9E3779B97F4A7C15ULL * (uint64_t)(seed + 1);

  /* Golden-angle hues: any two seeds of a set have clearly different colours. */
  const double hue = fmod(0.05 + seed * 0.381966, 1.0);
  Octave octaves[kOctaves];
  int cell = (width > height ? width : height) / 3;
  // For a longer side of 1920 the cells are 640, 320, 160, 80, 40, 20, 10, 5, 2 and 2.
  for (int k = 0; k < kOctaves; ++k, cell = (cell / 2 > 2) ? cell / 2 : 2) {
    Octave* o = &octaves[k];
    o->cell = cell;
    // One extra column for the partial last cell and one for the right-hand neighbour Sample
    // reads.
    o->columns = width / cell + 2;
    o->rows = height / cell + 2;
    o->values = malloc(sizeof(float) * (size_t)o->columns * (size_t)o->rows);
    if (!o->values) return 1;
    for (int i = 0; i < o->columns * o->rows; ++i) o->values[i] = (float)Unit();
  }
  Shape shapes[kShapes];
  for (int i = 0; i < kShapes; ++i) {
    shapes[i].x = Unit() * width;
    shapes[i].y = Unit() * height;
    shapes[i].radius = (0.01 + 0.06 * Unit()) * width;
    shapes[i].light = 0.2 + 0.6 * Unit();
  }

  FILE* out = fopen(argv[1], "wb");
  if (!out) {
    perror(argv[1]);
    return 1;
  }
  struct jpeg_compress_struct jpeg;
  struct jpeg_error_mgr error;
  jpeg.err = jpeg_std_error(&error);
  jpeg_create_compress(&jpeg);
  jpeg_stdio_dest(&jpeg, out);
  jpeg.image_width = (JDIMENSION)width;
  jpeg.image_height = (JDIMENSION)height;
  jpeg.input_components = 3;
  jpeg.in_color_space = JCS_RGB;
  // Needs in_color_space already set, and must precede the quality call, whose tables it would
  // overwrite.
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, quality, TRUE);
  jpeg.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&jpeg, TRUE);

  unsigned char* line = malloc((size_t)width * 3);
  if (!line) return 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float n = 0.0f, amplitude = 0.5f, total = 0.0f;
      for (int k = 0; k < kOctaves; ++k) {
        n += amplitude * Sample(&octaves[k], x, y);
        total += amplitude;
        amplitude *= 0.66f;
      }
      // Dividing by the summed weights brings n back to the 0 to 1 range, whatever the octave
      // count.
      n /= total;
      double light = 0.2 + 0.65 * n;
      // Reads the second grid mirrored, so hue drifts by up to 0.06 of a turn without following
      // the light.
      double shift = (Sample(&octaves[1], width - 1 - x, y) - 0.5) * 0.12;
      for (int i = 0; i < kShapes; ++i) {
        const double dx = x - shapes[i].x, dy = y - shapes[i].y;
        if (dx * dx + dy * dy < shapes[i].radius * shapes[i].radius) {
          // Where discs overlap, each one halves what lies beneath, so later shapes weigh more.
          light = 0.5 * light + 0.5 * shapes[i].light;
          shift += 0.04;
        }
      }
      double rgb[3];
      HueToRgb(hue + shift, 0.75, light, rgb);
      for (int c = 0; c < 3; ++c) {
        // From -16 to 15, drawn per channel, so the sum can leave the byte range and is clamped
        // below.
        const int grain = (int)(Next() & 31) - 16;
        int v = (int)(rgb[c] * 255.0 + 0.5) + grain;
        line[x * 3 + c] = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
    JSAMPROW row = line;
    jpeg_write_scanlines(&jpeg, &row, 1);
  }
  // Writes out the remaining data, so it has to come before fclose.
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  fclose(out);
  free(line);
  for (int k = 0; k < kOctaves; ++k) free(octaves[k].values);
  return 0;
}
