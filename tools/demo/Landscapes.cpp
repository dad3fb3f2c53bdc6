// SPDX-License-Identifier: GPL-3.0-or-later
// Landscapes: the sky, water and far hills are computed pixel by pixel on
// scanlines; the silhouettes in front (trees, boats, birds) are painted.

#include "Painting.h"
#include "Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace kalivue::demo {

namespace {

// Draws five landscape pictures into RGB32 images of the requested size. The picture functions
// first compute ridge heights per column and, in most cases, a coarse cloud field, then fill the
// rows above the waterline pixel by pixel, testing the nearest hill first and falling back to sky.
// A QPainter then adds silhouettes. In the four pictures with water, DrawWaterReflection follows,
// so shapes painted before it can be mirrored and shapes painted after it stay in the foreground.
// Sizes are mostly fractions of the height, and random shapes come from fixed seeds.
QColor ToQColor(Rgb c) { return QColor::fromRgb(ToQRgb(c)); }

QRgb* Row(QImage& image, int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)); }

// Height of a hill line for every column, in pixels from the top.
std::vector<float> RidgeLine(int width, float baseY, float amplitude, float frequency, uint32_t seed, bool sharp) {
  // Two spare entries hold columns -1 and width, so a caller can take the slope across x - 1 and x
  // + 1 at either edge without a bounds check. Column x is therefore stored at index x + 1, which
  // TopAt hides.
  std::vector<float> top(size_t(width) + 2);
  for (int x = -1; x <= width; ++x) {
    const float u = float(x) / float(width) * frequency;
    const float h = sharp ? (Ridged1(u, 9, seed) - 0.45f) * 2.2f : Fbm1(u, 7, seed) * 2.0f;
    // y grows downwards, so a larger noise value gives a smaller number and a higher hill.
    top[size_t(x + 1)] = baseY - amplitude * h;
  }
  return top;
}

float TopAt(const std::vector<float>& top, int x) { return top[size_t(x + 1)]; }

// A fir tree: tiers of branches narrowing towards the tip.
void PaintFir(QPainter& painter, float x, float baseY, float height) {
  // The outline goes down the right side, round the trunk and up the left side in mirrored order.
  // For a height of 100 the first tier lies 82 above the foot and reaches 4 to each side, the
  // fifth lies 10 above it and reaches 20.
  const float halfWidth = height * 0.2f;
  const int tiers = 5;
  QPainterPath path;
  path.moveTo(x, baseY - height);
  for (int k = 1; k <= tiers; ++k) {
    const float y = baseY - height + height * 0.9f * float(k) / float(tiers);
    const float w = halfWidth * float(k) / float(tiers);
    path.lineTo(x + w, y);
    // Steps back in to 45% of the tier's width, which makes the notch between tiers. The last tier
    // has none, because the trunk follows it.
    if (k < tiers) path.lineTo(x + w * 0.45f, y - height * 0.02f);
  }
  path.lineTo(x + height * 0.02f, baseY - height * 0.1f);
  path.lineTo(x + height * 0.02f, baseY);
  path.lineTo(x - height * 0.02f, baseY);
  path.lineTo(x - height * 0.02f, baseY - height * 0.1f);
  for (int k = tiers; k >= 1; --k) {
    const float y = baseY - height + height * 0.9f * float(k) / float(tiers);
    const float w = halfWidth * float(k) / float(tiers);
    if (k < tiers) path.lineTo(x - w * 0.45f, y - height * 0.02f);
    path.lineTo(x - w, y);
  }
  path.closeSubpath();
  painter.drawPath(path);
}

// Walks from left to right in random steps of 0.35 to 1.3 times the spacing. It leaves the painter
// without a pen and with its brush set to color.
void PaintForest(QPainter& painter, const std::vector<float>& top, int width, float minHeight, float maxHeight,
                 float spacing, QColor color, uint64_t seed) {
  Random random(seed);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  for (float x = 0; x < float(width); x += spacing * float(random.Uniform(0.35, 1.3))) {
    const int column = std::clamp(int(x), 0, width - 1);
    const float height = float(random.Uniform(minHeight, maxHeight));
    // The foot is sunk by 12% of the tree's height, more than the 10% the trunk is long, so the
    // trunk ends up below the ridge line and no tree seems to float.
    PaintFir(painter, x, TopAt(top, column) + height * 0.12f, height);
  }
}

// Two arcs form the upper edge of the wings and two flatter ones return along the lower edge, so
// the body is thickest and the wing tips run to points. Pen and brush are whatever the caller has
// set.
void PaintBird(QPainter& painter, float x, float y, float span) {
  QPainterPath path;
  path.moveTo(x - span, y - span * 0.25f);
  path.quadTo(x - span * 0.45f, y - span * 0.45f, x, y);
  path.quadTo(x + span * 0.45f, y - span * 0.45f, x + span, y - span * 0.25f);
  path.quadTo(x + span * 0.45f, y - span * 0.25f, x, y + span * 0.12f);
  path.quadTo(x - span * 0.45f, y - span * 0.25f, x - span, y - span * 0.25f);
  painter.drawPath(path);
}

// Each stalk is a curve whose control point takes only a fifth of the lean, so it rises nearly
// straight and bends near the tip. On return the painter has no brush and keeps the last reed's
// pen, so a caller that paints filled shapes next must set both.
void PaintReeds(QPainter& painter, float x0, float x1, float baseY, float height, QColor color, uint64_t seed) {
  Random random(seed);
  QPen pen(color);
  pen.setCapStyle(Qt::RoundCap);
  painter.setBrush(Qt::NoBrush);
  for (float x = x0; x < x1; x += height * float(random.Uniform(0.01, 0.05))) {
    const float h = height * float(random.Uniform(0.45, 1.0));
    const float lean = h * float(random.Uniform(-0.25, 0.3));
    pen.setWidthF(double(height) * random.Uniform(0.006, 0.014));
    painter.setPen(pen);
    QPainterPath path;
    path.moveTo(x, baseY);
    path.quadTo(x + lean * 0.2f, baseY - h * 0.6f, x + lean, baseY - h);
    painter.drawPath(path);
    if (random.Uniform() < 0.2) {
      // A bulrush head.
      pen.setWidthF(double(height) * 0.03);
      painter.setPen(pen);
      painter.drawLine(QPointF(x + lean * 0.93f, baseY - h * 0.93f), QPointF(x + lean * 0.8f, baseY - h * 0.8f));
    }
  }
}

// Fine grain keeps smooth gradients from banding once compressed.
float Grain(int x, int y, uint32_t seed) { return (Hash2(x, y, seed) - 0.5f) * (1.5f / 255.0f); }

Rgb AddGrain(Rgb c, int x, int y) {
  // One value is added to all three channels, so the grain changes brightness and not hue.
  const float g = Grain(x, y, 7);
  return {c.r + g, c.g + g, c.b + g};
}

// Noise coordinates are fractions of the field's size, so the scales decide how many features fit
// across it whatever its resolution. Callers can thus compute a small field and sample it with
// fractions for the full picture; an eighth in each direction needs one 64th of the noise calls.
Field CloudField(int width, int height, float scaleX, float scaleY, int octaves, uint32_t seed) {
  Field field(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      field.At(x, y) = Fbm2(float(x) / float(width) * scaleX, float(y) / float(height) * scaleY, octaves, seed);
  return field;
}

}  // namespace

QImage DrawMountainLake(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  const float H = float(height);
  const int lakeY = int(H * 0.70f);
  const float sunX = float(width) * 0.68f;
  const float sunY = H * 0.43f;
  const float sunRadius = H * 0.032f;
  const std::vector<std::pair<float, Rgb>> sky = {
      {0.0f, Hex(0x23407a)}, {0.35f, Hex(0x5f82bd)}, {0.7f, Hex(0xd9b9b4)}, {1.0f, Hex(0xf7d3a6)}};
  const Rgb haze = Hex(0xeccab4);

  // One range of hills. The layers are stored from far to near, and layerAt relies on that order.
  struct Layer {
    std::vector<float> top;
    Rgb color;
    float mist;
    float snowLine;
  };
  const float fracBase[] = {0.45f, 0.50f, 0.56f, 0.62f, 0.665f};
  const float fracAmp[] = {0.15f, 0.12f, 0.075f, 0.045f, 0.022f};
  const float frequency[] = {3.0f, 4.0f, 5.0f, 6.5f, 8.0f};
  const uint32_t colors[] = {0x8d9cc6, 0x6c7fae, 0x4b5f86, 0x2f4257, 0x1b2a2c};
  const float mists[] = {0.55f, 0.5f, 0.45f, 0.4f, 0.3f};
  // A negative entry means no snow: multiplied by H it stays below zero and fails the snowLine
  // test in mountainAt.
  const float snow[] = {0.39f, 0.44f, -1, -1, -1};
  std::vector<Layer> layers;
  for (int i = 0; i < 5; ++i)
    layers.push_back({RidgeLine(width, H * fracBase[i], H * fracAmp[i], frequency[i], 11U + uint32_t(i), i < 3),
                      Hex(colors[i]), mists[i], snow[i] * H});
  // Broad slopes decide the light: the slope of each ridge line after a
  // wide box blur, so that small notches do not streak the whole face.
  std::vector<std::vector<float>> broadSlope(layers.size(), std::vector<float>(static_cast<size_t>(width)));
  const int reach = std::max(3, width / 70);
  for (size_t i = 0; i < layers.size(); ++i) {
    // Running sums make each box average cost the same however wide it is. prefix[x + 2] holds the
    // sum of columns -1 to x, so columns a to b add up to prefix[b + 2] - prefix[a + 1]. With a
    // reach of 3, column 0 averages columns -1 to 3, which is prefix[5] - prefix[0] over 5.
    // Doubles keep small differences from drowning in the long sums.
    std::vector<double> prefix(size_t(width) + 3, 0.0);
    for (int x = -1; x <= width; ++x) prefix[size_t(x + 2)] = prefix[size_t(x + 1)] + double(TopAt(layers[i].top, x));
    auto smooth = [&](int x) {
      const int a = std::clamp(x - reach, -1, width), b = std::clamp(x + reach, -1, width);
      return float((prefix[size_t(b + 2)] - prefix[size_t(a + 1)]) / double(b - a + 1));
    };
    for (int x = 0; x < width; ++x)
      broadSlope[i][size_t(x)] = (smooth(x + reach / 2) - smooth(x - reach / 2)) / float(reach);
  }
  // The lower bound of 8 keeps the fields usable when the picture is very small.
  const Field rock = CloudField(std::max(8, width / 8), std::max(8, lakeY / 8), 40.0f, 18.0f, 4, 6);
  const Field clouds = CloudField(std::max(8, width / 8), std::max(8, lakeY / 8), 5.0f, 9.0f, 6, 5);
  for (int y = 0; y < lakeY; ++y) {
    QRgb* out = Row(image, y);
    const float v = float(y) / float(lakeY);
    const Rgb skyRow = Gradient(sky, v);
    const float lakeMist = Smoothstep(float(lakeY) - H * 0.08f, float(lakeY), float(y)) * 0.4f;
    auto skyAt = [&](int x) {
      // Both distances are divided by the height, so sun and glow stay round in any aspect ratio.
      const float dx = (float(x) - sunX) / H, dy = (float(y) - sunY) / H;
      const float d = std::sqrt(dx * dx + dy * dy);
      Rgb c = skyRow + Hex(0xffd9a0) * (0.55f * std::exp(-d * 7.0f) + 0.35f * std::exp(-d * 30.0f));
      // The cloud threshold depends on the height in the sky: at the top 0.125 is taken off the
      // noise, halfway down nothing. The second factor has its edges reversed, so it falls from
      // full cloud at v = 0.2 to none at 0.75, keeping the horizon clear.
      const float cloud = Smoothstep(0.02f, 0.35f, clouds.Sample(float(x) / float(width), v) - (0.5f - v) * 0.25f) *
                          Smoothstep(0.75f, 0.2f, v);
      const Rgb cloudColor = Mix(Hex(0xf3e6ea), Hex(0xffe0b0), std::exp(-d * 5.0f));
      c = Mix(c, cloudColor, cloud * 0.8f);
      // The disc comes last so that clouds do not cover it. Its edge fades over the outer 8% of
      // the radius.
      return Mix(c, Hex(0xfff8e6), Smoothstep(sunRadius / H, sunRadius / H * 0.92f, d));
    };
    auto mountainAt = [&](int layer, int x) {
      const Layer& l = layers[size_t(layer)];
      // Depth under the ridge, in units of 12% of the picture height. The clamp is needed because
      // layerAt tests the pixel's centre, so y itself can still lie up to half a pixel above the
      // line.
      const float below = std::max(0.0f, float(y) - TopAt(l.top, x)) / (H * 0.12f);
      const float fine = (TopAt(l.top, x + 1) - TopAt(l.top, x - 1)) * 0.5f;
      // The line between sun and shade wanders down the slope like an eroded ridge.
      const float wander = ValueNoise2(float(x) * 4.0f / H, float(y) * 4.0f / H, 8);
      const int xs = std::clamp(x + int(wander * float(reach) * 1.5f), 0, width - 1);
      // The broad slope gives light or shade of at most 0.6 and keeps 55% of its strength far down
      // the face. The local slope adds at most 0.15 and dies out quickly: at below = 0.1 only
      // about 5% of it is left, so notches mark just the crest.
      const float light = std::clamp(broadSlope[size_t(layer)][size_t(xs)] * 1.2f, -0.6f, 0.6f) *
                              (0.55f + 0.45f * std::exp(-below * 2.0f)) +
                          std::clamp(fine * 0.15f, -0.15f, 0.15f) * std::exp(-below * 30.0f);
      Rgb c = l.color * (1.0f + 0.35f * light + 0.1f * rock.Sample(float(x) / float(width), v));
      if (l.snowLine > 0) {
        // Noise moves the snow line up and down along the face, so it does not run level. Snow
        // then thickens over 1% of the height above that edge.
        const float snowEdge = l.snowLine + H * 0.03f * Fbm2(float(x) * 2.0f / H, float(y) * 0.01f, 3, 3);
        if (float(y) < snowEdge) {
          const Rgb snowColor = Mix(Hex(0xaab4d6), Hex(0xfff1e6), Clamp01(0.55f + light));
          c = Mix(c, snowColor, Smoothstep(snowEdge, snowEdge - H * 0.01f, float(y)));
        }
      }
      c = c * (1.0f + (Hash2(x, y, 99) - 0.5f) * 0.06f);
      // Haze thickens with depth below the ridge, so the foot of a range is pale and the crest of
      // the next one stands out against it. Close to the water lakeMist adds up to 0.4 for every
      // layer.
      return Mix(c, haze, Clamp01(Smoothstep(0.0f, 1.4f, below) * l.mist + lakeMist));
    };
    // The front-most layer reaching this pixel's centre, at or behind `from`.
    auto layerAt = [&](int from, int x) {
      // A start of -1, which occurs when the pixel is on the farthest layer, skips the loop and
      // also returns -1, meaning sky.
      for (int i = from; i >= 0; --i)
        if (float(y) + 0.5f >= TopAt(layers[size_t(i)].top, x)) return i;
      return -1;
    };
    for (int x = 0; x < width; ++x) {
      const int layer = layerAt(int(layers.size()) - 1, x);
      Rgb c = layer < 0 ? skyAt(x) : mountainAt(layer, x);
      if (layer >= 0) {
        // Ridges are smoothed over the one pixel they cross.
        const float cover = float(y) + 0.5f - TopAt(layers[size_t(layer)].top, x);
        if (cover < 1.0f) {
          const int behind = layerAt(layer - 1, x);
          c = Mix(behind < 0 ? skyAt(x) : mountainAt(behind, x), c, Clamp01(cover));
        }
      }
      out[x] = ToQRgb(AddGrain(c, x, y));
    }
  }

  {
    // The enclosing block ends this painter before the rows are accessed directly again. The
    // farther forest is painted first, so the nearer one overlaps it.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintForest(painter, layers[3].top, width, H * 0.012f, H * 0.024f, H * 0.006f,
                ToQColor(Mix(layers[3].color, haze, 0.12f)), 41);
    PaintForest(painter, layers[4].top, width, H * 0.02f, H * 0.045f, H * 0.009f, ToQColor(layers[4].color * 0.85f),
                42);
    // Only the brush is set here; the birds have no outline because PaintForest left the painter
    // without a pen.
    painter.setBrush(QColor(40, 38, 58));
    Random random(8);
    for (int i = 0; i < 7; ++i)
      PaintBird(painter, float(width) * float(random.Uniform(0.25, 0.5)), H * float(random.Uniform(0.12, 0.3)),
                H * float(random.Uniform(0.006, 0.011)));
  }

  // The loop above stops at lakeY and a new QImage is not initialised, so the water rows get their
  // content here. It must follow the forests and birds that are to be mirrored and precede the
  // glitter, which blends with the pixels already there.
  DrawWaterReflection(image, lakeY, Hex(0x3b5878), 0.12f, 21);
  // The sun's glitter on the water.
  for (int y = lakeY; y < height; ++y) {
    QRgb* out = Row(image, y);
    const float depth = float(y - lakeY) / float(height - lakeY);
    // The path of light widens from 1.2 sun radii at the shore towards 5.2 at the bottom edge.
    const float halfWidth = sunRadius * (1.2f + 4.0f * depth);
    // Two half widths are enough: there the falloff exp(-4) is below 2%, so the cut does not show.
    const int x0 = std::max(0, int(sunX - halfWidth * 2)), x1 = std::min(width, int(sunX + halfWidth * 2));
    for (int x = x0; x < x1; ++x) {
      const float across = std::fabs(float(x) - sunX) / halfWidth;
      const float sparkle =
          Smoothstep(0.25f, 0.7f, ValueNoise2(float(x) * 0.02f / (H / 1000), float(y) * 0.4f / (H / 1000), 77));
      const float k = sparkle * std::exp(-across * across) * 0.8f;
      out[x] = ToQRgb(Mix(FromQRgb(out[x]), Hex(0xfff0cc), k));
    }
  }
  {
    // Bank and reeds come after the reflection because they stand in front of the water and must
    // not be mirrored.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bank;
    bank.moveTo(0, H * 0.9f);
    bank.cubicTo(float(width) * 0.12f, H * 0.9f, float(width) * 0.22f, H * 0.96f, float(width) * 0.34f, H);
    bank.lineTo(0, H);
    bank.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(22, 30, 24));
    painter.drawPath(bank);
    PaintReeds(painter, 0, float(width) * 0.26f, H * 1.0f, H * 0.16f, QColor(24, 32, 22), 5);
  }
  return image;
}

QImage DrawNightSky(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  const float H = float(height), W = float(width);
  const int lakeY = int(H * 0.80f);
  const std::vector<std::pair<float, Rgb>> sky = {
      {0.0f, Hex(0x02040c)}, {0.5f, Hex(0x081630)}, {0.85f, Hex(0x103547)}, {1.0f, Hex(0x1b4a52)}};
  const auto far = RidgeLine(width, H * 0.72f, H * 0.05f, 3.0f, 3, true);
  const auto near = RidgeLine(width, H * 0.775f, H * 0.025f, 5.0f, 4, false);
  const Field milky = CloudField(std::max(8, width / 6), std::max(8, height / 6), 8.0f, 8.0f, 5, 9);
  // The aurora's values depend on the column alone, so they are computed once here. base and base2
  // are the lower edges of its two curtains, rays is the fine vertical striping, and strength
  // fades whole stretches in and out between 0.35 and 1.
  std::vector<float> base(static_cast<size_t>(width)), base2(static_cast<size_t>(width)),
      rays(static_cast<size_t>(width)), strength(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    const float u = float(x) / W;
    base[size_t(x)] = H * (0.46f + 0.07f * std::sin(u * 5.2f + 0.6f) + 0.06f * Fbm1(u * 3.0f, 4, 17));
    base2[size_t(x)] = H * (0.33f + 0.05f * std::sin(u * 3.1f + 2.0f) + 0.05f * Fbm1(u * 2.5f, 4, 19));
    rays[size_t(x)] = 0.55f + 0.45f * Fbm1(u * 90.0f, 3, 23) + 0.25f * Fbm1(u * 25.0f, 2, 29);
    strength[size_t(x)] = 0.35f + 0.65f * Smoothstep(-0.3f, 0.3f, Fbm1(u * 2.2f + 0.3f, 3, 31));
  }
  for (int y = 0; y < lakeY; ++y) {
    QRgb* out = Row(image, y);
    const float v = float(y) / float(lakeY);
    const Rgb skyRow = Gradient(sky, v);
    for (int x = 0; x < width; ++x) {
      Rgb c;
      // The near ridge has to be tested first, as it covers the far one.
      if (float(y) >= TopAt(near, x)) {
        c = Hex(0x04070a);
      } else if (float(y) >= TopAt(far, x)) {
        const float below = (float(y) - TopAt(far, x)) / (H * 0.08f);
        c = Mix(Hex(0x0d2228), Hex(0x07121a), Clamp01(below));
      } else {
        c = skyRow;
        // A faint band of the galaxy across the sky.
        const float u = float(x) / W;
        // The band's centre line descends from v = 0.15 at the left edge to 0.65 at the right, and
        // its brightness falls off as a bell curve on both sides.
        const float across = (v - (0.15f + 0.5f * u)) / 0.12f;
        c = c + Hex(0x9fb2d8) * (0.09f * std::exp(-across * across) * (0.6f + milky.Sample(u, v)));
        for (int curtain = 0; curtain < 2; ++curtain) {
          const float b = curtain == 0 ? base[size_t(x)] : base2[size_t(x)];
          const float gain = curtain == 0 ? 1.0f : 0.45f;
          const float above = (b - float(y)) / H;
          // Light fades slowly upwards and sharply downwards: it drops to 37% at 0.13 of the
          // height above the edge, but already at 0.012 below it. This gives each curtain a crisp
          // lower hem.
          const float fall = above >= 0 ? std::exp(-above / 0.13f) : std::exp(above / 0.012f);
          const float k = fall * rays[size_t(x)] * strength[size_t(x)] * gain;
          const Rgb tone = Mix(Hex(0x4dff9b), Hex(0xb45cff), Smoothstep(0.03f, 0.3f, above));
          c = c + tone * (k * 1.1f);
        }
      }
      out[x] = ToQRgb(AddGrain(c, x, y));
    }
  }
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Random random(12);
    painter.setPen(Qt::NoPen);
    // The count follows the area, so the density is the same at any size; 1920 by 1080 gives 3456
    // tries.
    for (int i = 0; i < width * height / 600; ++i) {
      const float x = float(random.Uniform(0, W));
      const float y = float(random.Uniform(0, H * 0.75));
      // Cubing makes most stars faint. Only a draw above about 0.84 passes the 0.6 needed for a
      // glow, roughly one star in six.
      const float b = float(std::pow(random.Uniform(), 3.0));
      // Stars on or just above the far hills are dropped. The clamp covers an x that rounds up to
      // the full width.
      if (y > TopAt(far, std::clamp(int(x), 0, width - 1)) - 2) continue;
      const QColor tint = random.Uniform() < 0.3 ? QColor(255, 220, 190) : QColor(205, 220, 255);
      QColor col = tint;
      col.setAlphaF(0.12 + 0.88 * double(b));
      painter.setBrush(col);
      const double r = H / 1080.0 * (0.4 + 1.1 * double(b));
      painter.drawEllipse(QPointF(x, y), r, r);
      if (b > 0.6f) {
        QRadialGradient glow(QPointF(x, y), r * 6);
        glow.setColorAt(0, QColor(220, 230, 255, 90));
        glow.setColorAt(1, QColor(220, 230, 255, 0));
        painter.setBrush(glow);
        painter.drawEllipse(QPointF(x, y), r * 6, r * 6);
      }
    }
    // Painted after the stars so that the trees hide them, and before the reflection so that they
    // are mirrored.
    PaintForest(painter, near, width, H * 0.03f, H * 0.075f, H * 0.011f, QColor(4, 7, 10), 13);
  }
  DrawWaterReflection(image, lakeY, Hex(0x050d16), 0.2f, 14);
  return image;
}

QImage DrawSummerLake(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  const float H = float(height), W = float(width);
  const int lakeY = int(H * 0.56f);
  const std::vector<std::pair<float, Rgb>> sky = {{0.0f, Hex(0x1f5fb8)}, {0.6f, Hex(0x64a6e6)}, {1.0f, Hex(0xc4e4f7)}};
  const auto far = RidgeLine(width, H * 0.505f, H * 0.035f, 2.0f, 51, true);
  const auto mid = RidgeLine(width, H * 0.53f, H * 0.025f, 2.5f, 52, false);
  const auto trees = RidgeLine(width, H * 0.545f, H * 0.012f, 30.0f, 53, true);
  const Field clouds = CloudField(std::max(8, width / 4), std::max(8, lakeY / 4), 3.0f, 5.0f, 6, 54);
  for (int y = 0; y < lakeY; ++y) {
    QRgb* out = Row(image, y);
    const float v = float(y) / float(lakeY);
    const Rgb skyRow = Gradient(sky, v);
    for (int x = 0; x < width; ++x) {
      const float u = float(x) / W;
      Rgb c;
      // The shore begins at the tree line or 0.6% of the height below the middle ridge, whichever
      // is higher. The middle hill therefore shows only as a thin strip.
      if (float(y) >= std::min(TopAt(trees, x), TopAt(mid, x) + H * 0.006f)) {
        // The wooded shore: a darker band of leaves with speckled light.
        const float leaf = Hash2(x / 3, y / 3, 55);
        c = Mix(Hex(0x1f4d22), Hex(0x3f7a2e),
                leaf * 0.6f + 0.2f * Smoothstep(0.0f, 1.0f, float(lakeY - y) / (H * 0.02f)));
      } else if (float(y) >= TopAt(mid, x)) {
        c = Mix(Hex(0x4f8a4a), Hex(0x2f6a3a), Clamp01((float(y) - TopAt(mid, x)) / (H * 0.03f)));
        c = c * (1.0f + (Hash2(x / 2, y / 2, 56) - 0.5f) * 0.12f);
      } else if (float(y) >= TopAt(far, x)) {
        c = Mix(Hex(0x7fa6c4), Hex(0x9dbfd4), Clamp01((float(y) - TopAt(far, x)) / (H * 0.04f)));
      } else {
        c = skyRow;
        // The sign juggling amounts to subtracting 0.25 * |v - 0.35|, so clouds are densest about
        // a third of the way down and thin out above and below.
        const float density = clouds.Sample(u, v) + 0.25f * (v - 0.35f) * (v < 0.35f ? -1.0f : 1.0f) * -1.0f;
        const float cloud = Smoothstep(0.05f, 0.3f, density) * Smoothstep(0.95f, 0.55f, v);
        // Compares the noise slightly lower in the sky with the density here to shade the cloud.
        // Equal values give the middle tone, and a difference of about 0.083 either way reaches
        // pure white or full grey. The min keeps the sample inside the field.
        const float under = clouds.Sample(u, std::min(1.0f, v + 0.025f)) - density;
        const Rgb cloudColor = Mix(Hex(0xffffff), Hex(0xa9b4c6), Clamp01(0.5f + under * 6.0f));
        c = Mix(c, cloudColor, cloud);
      }
      out[x] = ToQRgb(AddGrain(c, x, y));
    }
  }
  DrawWaterReflection(image, lakeY, Hex(0x2a6f8f), 0.22f, 57);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A wooden jetty running into the lake.
    const QPointF nearLeft(W * 0.30, H), nearRight(W * 0.62, H);
    const QPointF farLeft(W * 0.47, H * 0.70), farRight(W * 0.53, H * 0.70);
    const int planks = 40;
    for (int i = 0; i < planks; ++i) {
      // The power of 1.8 crowds the planks at the far end, as perspective does: the first takes
      // about 0.1% of the jetty's length, the last about 4.5%. Each t1 equals the next t0, so no
      // gaps appear.
      const double t0 = std::pow(double(i) / planks, 1.8), t1 = std::pow(double(i + 1) / planks, 1.8);
      auto at = [&](double t, bool left) {
        return left ? farLeft + (nearLeft - farLeft) * t : farRight + (nearRight - farRight) * t;
      };
      QPolygonF plank;
      plank << at(t0, true) << at(t0, false) << at(t1, false) << at(t1, true);
      const int shade = 120 + int(HashU32(uint32_t(i)) % 40);
      painter.setPen(QPen(QColor(60, 40, 24), std::max(0.6, 4.0 * t1)));
      painter.setBrush(QColor(shade + 20, shade - 10, shade - 50));
      painter.drawPolygon(plank);
    }
    // Posts under the jetty.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(48, 34, 22));
    for (int i = 1; i <= 6; ++i) {
      // Uses the same power as the planks. Dividing by 6.5 and not 6 puts the last pair at about
      // 87% of the length, short of the picture's edge.
      const double t = std::pow(double(i) / 6.5, 1.8);
      const QPointF l = farLeft + (nearLeft - farLeft) * t, r = farRight + (nearRight - farRight) * t;
      const double w = 3 + 26 * t, h = 10 + 60 * t;
      painter.drawRect(QRectF(l.x() - w * 0.3, l.y(), w, h));
      painter.drawRect(QRectF(r.x() - w * 0.7, r.y(), w, h));
    }
    PaintReeds(painter, 0, W * 0.2f, H, H * 0.16f, QColor(46, 80, 34), 58);
    PaintReeds(painter, W * 0.82f, W, H, H * 0.13f, QColor(52, 88, 36), 59);
    // PaintReeds left its own pen and no brush, so both are set again for the birds.
    painter.setBrush(QColor(50, 50, 60));
    painter.setPen(Qt::NoPen);
    PaintBird(painter, W * 0.7f, H * 0.15f, H * 0.01f);
    PaintBird(painter, W * 0.76f, H * 0.13f, H * 0.008f);
  }
  return image;
}

QImage DrawSunset(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  const float H = float(height), W = float(width);
  const int seaY = int(H * 0.63f);
  // The sun's centre lies 3% of the height below the horizon. As the sky loop ends at seaY, only
  // the upper part of the disc, 7% of the height, is drawn.
  const float sunX = W * 0.57f, sunY = float(seaY) + H * 0.03f, sunRadius = H * 0.1f;
  const std::vector<std::pair<float, Rgb>> sky = {
      {0.0f, Hex(0x24174a)}, {0.35f, Hex(0x7a3570)}, {0.7f, Hex(0xe8643c)}, {1.0f, Hex(0xffc46a)}};
  const Field streaks = CloudField(std::max(8, width / 8), std::max(8, seaY / 4), 4.0f, 14.0f, 5, 61);
  for (int y = 0; y < seaY; ++y) {
    QRgb* out = Row(image, y);
    const float v = float(y) / float(seaY);
    const Rgb skyRow = Gradient(sky, v);
    for (int x = 0; x < width; ++x) {
      const float dx = (float(x) - sunX) / H, dy = (float(y) - sunY) / H;
      const float d = std::sqrt(dx * dx + dy * dy);
      Rgb c = skyRow + Hex(0xffb060) * (0.5f * std::exp(-d * 4.0f) + 0.4f * std::exp(-d * 18.0f));
      const float cloud = Smoothstep(0.08f, 0.32f, streaks.Sample(float(x) / W, v)) * Smoothstep(0.95f, 0.45f, v) *
                          Smoothstep(0.0f, 0.2f, v);
      const Rgb cloudColor = Mix(Hex(0x4a2250), Hex(0xffa060), std::exp(-d * 3.0f) * 0.9f);
      c = Mix(c, cloudColor, cloud * 0.85f);
      c = Mix(c, Hex(0xfff0c0), Smoothstep(sunRadius / H, sunRadius / H * 0.97f, d));
      out[x] = ToQRgb(AddGrain(c, x, y));
    }
  }
  const QColor black(22, 10, 24);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(black);
    // A far island, and the palm island on the left.
    QPainterPath far;
    far.moveTo(W * 0.74f, seaY);
    far.cubicTo(W * 0.78f, seaY - H * 0.05f, W * 0.84f, seaY - H * 0.06f, W * 0.9f, seaY - H * 0.015f);
    far.lineTo(W * 0.95f, seaY);
    far.closeSubpath();
    painter.setBrush(QColor(80, 34, 62));
    painter.drawPath(far);
    painter.setBrush(black);
    QPainterPath island;
    island.moveTo(0, seaY - H * 0.12f);
    island.cubicTo(W * 0.08f, seaY - H * 0.14f, W * 0.17f, seaY - H * 0.06f, W * 0.25f, seaY);
    island.lineTo(0, seaY);
    island.closeSubpath();
    painter.drawPath(island);
    // Per palm: position as a fraction of the width, trunk height as a fraction of the height, and
    // lean, where a negative value tilts to the left.
    const float palms[][3] = {{0.06f, 0.42f, -0.5f}, {0.11f, 0.34f, 0.35f}, {0.16f, 0.25f, 0.6f}};
    for (const auto& palm : palms) {
      const QPointF foot(W * palm[0], seaY - H * 0.09f);
      const QPointF crown(foot.x() + double(H * palm[2] * 0.12f), foot.y() - double(H * palm[1]));
      QPainterPath trunk;
      trunk.moveTo(foot + QPointF(-H * 0.012, 0));
      // The control points are shifted against the lean, so the trunk bows before reaching the
      // crown. Both edges meet there, which tapers it to a point.
      trunk.quadTo(QPointF(foot.x() - double(H * palm[2] * 0.05f), (foot.y() + crown.y()) / 2), crown);
      trunk.quadTo(QPointF(foot.x() - double(H * palm[2] * 0.05f) + H * 0.012, (foot.y() + crown.y()) / 2),
                   foot + QPointF(H * 0.012, 0));
      trunk.closeSubpath();
      painter.drawPath(trunk);
      for (int f = 0; f < 9; ++f) {
        // The nine fronds fan out from -170 to -10 degrees, which is the upper half because y
        // grows downwards; the lean turns the whole fan slightly.
        const double angle = -170 + f * 20.0 + palm[2] * 8;
        const double rad = angle * M_PI / 180.0, len = H * (0.16 + 0.03 * (f % 3));
        // Flattening the height and adding 35% of the length makes the fronds droop. At -90
        // degrees the tip ends a quarter of the length above the crown, at -10 about a quarter
        // below it.
        const QPointF tip = crown + QPointF(std::cos(rad) * len, std::sin(rad) * len * 0.6 + len * 0.35);
        const QPointF mid = crown + QPointF(std::cos(rad) * len * 0.55, std::sin(rad) * len * 0.55 - len * 0.05);
        const QPointF normal(-std::sin(rad) * H * 0.022, std::cos(rad) * H * 0.022);
        QPainterPath frond;
        frond.moveTo(crown);
        frond.quadTo(mid + normal, tip);
        frond.quadTo(mid - normal * 0.3, crown);
        painter.drawPath(frond);
      }
    }
    // A sailing boat on the horizon.
    const float bx = W * 0.68f, by = float(seaY);
    QPainterPath hull;
    hull.moveTo(bx - H * 0.05f, by - H * 0.015f);
    hull.lineTo(bx + H * 0.05f, by - H * 0.015f);
    hull.lineTo(bx + H * 0.035f, by + H * 0.002f);
    hull.lineTo(bx - H * 0.035f, by + H * 0.002f);
    hull.closeSubpath();
    painter.drawPath(hull);
    QPainterPath sail;
    sail.moveTo(bx, by - H * 0.02f);
    sail.lineTo(bx, by - H * 0.13f);
    sail.lineTo(bx + H * 0.045f, by - H * 0.025f);
    sail.closeSubpath();
    // Starts a second subpath for the other sail; the gap of 0.5% of the height between the two
    // suggests the mast.
    sail.moveTo(bx - H * 0.005f, by - H * 0.02f);
    sail.lineTo(bx - H * 0.005f, by - H * 0.11f);
    sail.lineTo(bx - H * 0.04f, by - H * 0.025f);
    sail.closeSubpath();
    painter.drawPath(sail);
  }
  DrawWaterReflection(image, seaY, Hex(0x2a1636), 0.3f, 62);
  for (int y = seaY; y < height; ++y) {
    QRgb* out = Row(image, y);
    const float depth = float(y - seaY) / float(height - seaY);
    const float halfWidth = sunRadius * (0.9f + 2.5f * depth);
    const int x0 = std::max(0, int(sunX - halfWidth * 2)), x1 = std::min(width, int(sunX + halfWidth * 2));
    for (int x = x0; x < x1; ++x) {
      const float across = std::fabs(float(x) - sunX) / halfWidth;
      const float sparkle =
          Smoothstep(0.2f, 0.65f, ValueNoise2(float(x) * 0.03f / (H / 1000), float(y) * 0.35f / (H / 1000), 63));
      const float k = sparkle * std::exp(-across * across) * 0.85f;
      out[x] = ToQRgb(Mix(FromQRgb(out[x]), Hex(0xffd080), k));
    }
  }
  {
    // These birds are painted after the reflection, so the water does not show them.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(black);
    Random random(64);
    for (int i = 0; i < 9; ++i)
      PaintBird(painter, W * float(random.Uniform(0.35, 0.55)), H * float(random.Uniform(0.15, 0.35)),
                H * float(random.Uniform(0.008, 0.016)));
  }
  return image;
}

QImage DrawBalloon(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  const float H = float(height), W = float(width);
  const std::vector<std::pair<float, Rgb>> sky = {{0.0f, Hex(0x4a90d9)}, {1.0f, Hex(0xcfe8f5)}};
  const auto far = RidgeLine(width, H * 0.72f, H * 0.06f, 2.0f, 71, false);
  const auto near = RidgeLine(width, H * 0.84f, H * 0.05f, 1.6f, 72, false);
  for (int y = 0; y < height; ++y) {
    QRgb* out = Row(image, y);
    const Rgb skyRow = Gradient(sky, float(y) / (H * 0.8f));
    for (int x = 0; x < width; ++x) {
      Rgb c;
      if (float(y) >= TopAt(near, x))
        c = Mix(Hex(0x6fbf4a), Hex(0x3f8a35), Clamp01((float(y) - TopAt(near, x)) / (H * 0.2f)));
      else if (float(y) >= TopAt(far, x))
        c = Mix(Hex(0x8cc6a0), Hex(0x6aa88a), Clamp01((float(y) - TopAt(far, x)) / (H * 0.15f)));
      else {
        const float dx = (float(x) - W * 0.85f) / H, dy = (float(y) - H * 0.16f) / H;
        const float d = std::sqrt(dx * dx + dy * dy);
        c = skyRow + Hex(0xfff1c0) * (0.5f * std::exp(-d * 9.0f));
        c = Mix(c, Hex(0xfffbe8), Smoothstep(0.065f, 0.055f, d));
      }
      out[x] = ToQRgb(c);
    }
  }
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(W * 0.42, H * 0.36);
  const double r = H * 0.22;
  QPainterPath envelope;
  // The outline starts at the bottom tip, rises along the right side, crosses the top and returns
  // on the left. The top curve peaks about 0.925 r above the centre, since a cubic does not reach
  // its control points.
  envelope.moveTo(centre.x(), centre.y() + r * 1.35);
  envelope.cubicTo(centre.x() + r * 0.5, centre.y() + r * 1.0, centre.x() + r * 1.15, centre.y() + r * 0.4,
                   centre.x() + r, centre.y() - r * 0.1);
  envelope.cubicTo(centre.x() + r * 0.95, centre.y() - r * 1.2, centre.x() - r * 0.95, centre.y() - r * 1.2,
                   centre.x() - r, centre.y() - r * 0.1);
  envelope.cubicTo(centre.x() - r * 1.15, centre.y() + r * 0.4, centre.x() - r * 0.5, centre.y() + r * 1.0, centre.x(),
                   centre.y() + r * 1.35);
  painter.save();
  // The clip trims the stripes and shading to the envelope. The save and restore around it free
  // the basket and clouds from the clip.
  painter.setClipPath(envelope);
  const QColor gores[] = {QColor(230, 57, 70), QColor(255, 183, 3), QColor(42, 157, 143), QColor(255, 255, 255)};
  for (int i = -6; i < 6; ++i) {
    // Gores narrow towards the sides, as on a sphere seen from the front.
    const double a0 = double(i) / 6.0 * M_PI / 2, a1 = double(i + 1) / 6.0 * M_PI / 2;
    painter.fillRect(QRectF(centre.x() + std::sin(a0) * r * 1.2, centre.y() - r * 1.5,
                            (std::sin(a1) - std::sin(a0)) * r * 1.2, r * 3),
                     gores[(i + 12) % 4]);
  }
  // A highlight up and to the left fades to nothing at half the radius, then darkens towards the
  // rim, so the flat stripes look round.
  QRadialGradient shade(centre + QPointF(-r * 0.35, -r * 0.4), r * 1.6);
  shade.setColorAt(0, QColor(255, 255, 255, 70));
  shade.setColorAt(0.5, QColor(0, 0, 0, 0));
  shade.setColorAt(1, QColor(0, 0, 40, 110));
  painter.fillRect(QRectF(centre.x() - r * 1.3, centre.y() - r * 1.5, r * 2.6, r * 3), shade);
  painter.restore();
  painter.setPen(QPen(QColor(90, 60, 40), 1.0));
  const QRectF basket(centre.x() - r * 0.16, centre.y() + r * 1.62, r * 0.32, r * 0.24);
  painter.drawLine(QPointF(centre.x() - r * 0.22, centre.y() + r * 1.2), basket.topLeft());
  painter.drawLine(QPointF(centre.x() + r * 0.22, centre.y() + r * 1.2), basket.topRight());
  painter.setBrush(QColor(150, 100, 55));
  painter.drawRect(basket);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 220));
  // Each cloud is three overlapping ellipses. The brush is slightly transparent, so the overlaps
  // look denser.
  for (const QPointF& p : {QPointF(W * 0.7, H * 0.42), QPointF(W * 0.12, H * 0.18)}) {
    painter.drawEllipse(p, H * 0.07, H * 0.03);
    painter.drawEllipse(p + QPointF(H * 0.05, -H * 0.015), H * 0.05, H * 0.035);
    painter.drawEllipse(p + QPointF(-H * 0.05, 0), H * 0.045, H * 0.025);
  }
  return image;
}

}  // namespace kalivue::demo
