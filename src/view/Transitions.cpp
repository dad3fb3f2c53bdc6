// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/Transitions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "view/BlendRow.h"

namespace kalivue {
namespace {

// --- helpers shared by the families --------------------------------------

// The share `progress` of `length`, in whole pixels.
int Part(int length, double progress) {
  return std::clamp(static_cast<int>(std::lround(length * progress)), 0, length);
}

void Add(RevealMask& out, int x, int y, int w, int h) {
  if (w > 0 && h > 0) out.emplace_back(x, y, w, h);
}

// A well-mixed 32-bit hash, so that every cell gets its own threshold without
// keeping a shuffled table per transition.
std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Cells whose hash is below the limit are revealed: a share `progress` of
// them, a random one per seed, and always a superset of the earlier ones.
std::uint64_t RevealLimit(double progress) {
  return static_cast<std::uint64_t>(std::clamp(progress, 0.0, 1.0) * 4294967296.0);
}

// Revealed between the two limits: by `since` (low) and by now (limit).
bool Within(std::uint32_t hash, std::uint64_t low, std::uint64_t limit) { return hash >= low && hash < limit; }

// Thin random lines and dissolve cells scale with the screen so that the
// effect looks the same on a 1080p and a 4K screen, and stays cheap.
int RandomLineThickness(QSize size) { return std::max(1, std::min(size.width(), size.height()) / 768); }
int DissolveCell(QSize size) { return std::max(1, std::min(size.width(), size.height()) / 360); }

// --- boxes -------------------------------------------------------------------

// The new frame comes in from the edges: what is left of the old one is a
// centred box shrinking to nothing.
void BoxIn(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  const int w = size.width(), h = size.height();
  const int holeW = w - Part(w, progress), holeH = h - Part(h, progress);
  if (holeW <= 0 || holeH <= 0) {
    Add(out, 0, 0, w, h);
    return;
  }
  const int x = (w - holeW) / 2, y = (h - holeH) / 2;
  Add(out, 0, 0, w, y);
  Add(out, 0, y, x, holeH);
  Add(out, x + holeW, y, w - x - holeW, holeH);
  Add(out, 0, y + holeH, w, h - y - holeH);
}

void BoxOut(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  const int bw = Part(size.width(), progress), bh = Part(size.height(), progress);
  Add(out, (size.width() - bw) / 2, (size.height() - bh) / 2, bw, bh);
}

// --- circles -----------------------------------------------------------------

// Row spans of a centred circle of `radius`, inside or outside it; rows with
// the same spans are merged into one rectangle.
void CircleMask(QSize size, double radius, bool inside, RevealMask& out) {
  const int w = size.width(), h = size.height();
  const double cx = w / 2.0, cy = h / 2.0, r2 = radius * radius;
  int bandTop = 0, bandX0 = -1, bandX1 = -1;
  auto flush = [&](int bottom) {
    const int rows = bottom - bandTop;
    if (inside) {
      Add(out, bandX0, bandTop, bandX1 - bandX0, rows);
    } else if (bandX0 >= bandX1) {
      Add(out, 0, bandTop, w, rows);
    } else {
      Add(out, 0, bandTop, bandX0, rows);
      Add(out, bandX1, bandTop, w - bandX1, rows);
    }
  };
  for (int y = 0; y < h; ++y) {
    const double dy = y + 0.5 - cy;
    int x0 = 0, x1 = 0;
    if (dy * dy < r2) {
      const double c = std::sqrt(r2 - dy * dy);
      x0 = std::clamp(static_cast<int>(std::lround(cx - c)), 0, w);
      x1 = std::clamp(static_cast<int>(std::lround(cx + c)), 0, w);
    }
    if (y == 0) {
      bandX0 = x0;
      bandX1 = x1;
    } else if (x0 != bandX0 || x1 != bandX1) {
      flush(y);
      bandTop = y;
      bandX0 = x0;
      bandX1 = x1;
    }
  }
  if (h > 0) flush(h);
}

double HalfDiagonal(QSize size) { return std::hypot(size.width() / 2.0, size.height() / 2.0); }

void CircleIn(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  CircleMask(size, (1.0 - progress) * HalfDiagonal(size), false, out);
}

void CircleOut(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  CircleMask(size, progress * HalfDiagonal(size), true, out);
}

// --- wipes (named after the way the edge moves) ------------------------------

void WipeUp(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  const int h = Part(size.height(), progress);
  Add(out, 0, size.height() - h, size.width(), h);
}

void WipeDown(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  Add(out, 0, 0, size.width(), Part(size.height(), progress));
}

void WipeRight(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  Add(out, 0, 0, Part(size.width(), progress), size.height());
}

void WipeLeft(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  const int w = Part(size.width(), progress);
  Add(out, size.width() - w, 0, w, size.height());
}

// --- blinds --------------------------------------------------------------------

constexpr int kBlindCount = 10;

// Vertical slats, each opening from its left edge.
void BlindsVertical(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  const int w = size.width();
  for (int k = 0; k < kBlindCount; ++k) {
    const int x0 = k * w / kBlindCount, x1 = (k + 1) * w / kBlindCount;
    Add(out, x0, 0, Part(x1 - x0, progress), size.height());
  }
}

// Horizontal slats, each opening from its top edge.
void BlindsHorizontal(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  const int h = size.height();
  for (int k = 0; k < kBlindCount; ++k) {
    const int y0 = k * h / kBlindCount, y1 = (k + 1) * h / kBlindCount;
    Add(out, 0, y0, size.width(), Part(y1 - y0, progress));
  }
}

// --- checkerboards ---------------------------------------------------------------

constexpr int kCheckerColumns = 12;
constexpr int kCheckerRows = 10;

// Squares of every other row start half a pair later; each square fills in
// along the motion and then fills its neighbour, so the board closes at 1.
void CheckerAcross(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  const int w = size.width(), h = size.height();
  const double cell = static_cast<double>(w) / kCheckerColumns, pair = 2 * cell;
  for (int row = 0; row < kCheckerRows; ++row) {
    const int y0 = static_cast<int>(std::lround(row * static_cast<double>(h) / kCheckerRows));
    const int y1 = static_cast<int>(std::lround((row + 1) * static_cast<double>(h) / kCheckerRows));
    const double offset = (row % 2 == 1) ? cell : 0.0;
    for (int k = -1; offset + k * pair < w; ++k) {
      const double start = offset + k * pair;
      const int x0 = std::clamp(static_cast<int>(std::lround(start)), 0, w);
      const int x1 = std::clamp(static_cast<int>(std::lround(start + pair * progress)), 0, w);
      Add(out, x0, y0, x1 - x0, y1 - y0);
    }
  }
}

void CheckerDown(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  const int w = size.width(), h = size.height();
  const double cell = static_cast<double>(h) / kCheckerRows, pair = 2 * cell;
  for (int column = 0; column < kCheckerColumns; ++column) {
    const int x0 = static_cast<int>(std::lround(column * static_cast<double>(w) / kCheckerColumns));
    const int x1 = static_cast<int>(std::lround((column + 1) * static_cast<double>(w) / kCheckerColumns));
    const double offset = (column % 2 == 1) ? cell : 0.0;
    for (int k = -1; offset + k * pair < h; ++k) {
      const double start = offset + k * pair;
      const int y0 = std::clamp(static_cast<int>(std::lround(start)), 0, h);
      const int y1 = std::clamp(static_cast<int>(std::lround(start + pair * progress)), 0, h);
      Add(out, x0, y0, x1 - x0, y1 - y0);
    }
  }
}

// --- dissolve --------------------------------------------------------------------

// The dissolve's cells in the order they come in, for one frame size and
// seed: sorted once per transition, so that a frame costs what it reveals,
// not a pass over every cell of the screen.
struct DissolveOrder {
  QSize size;
  std::uint32_t seed = 0;
  std::vector<std::uint64_t> cells;  // the cell's hash, then its index (row by row)
};

const DissolveOrder& DissolveOrderFor(QSize size, std::uint32_t seed) {
  thread_local DissolveOrder order;  // keeps the functions reentrant
  if (!order.cells.empty() && order.size == size && order.seed == seed) return order;
  const int cell = DissolveCell(size);
  const std::uint32_t columns = static_cast<std::uint32_t>((size.width() + cell - 1) / cell);
  const std::uint32_t rows = static_cast<std::uint32_t>((size.height() + cell - 1) / cell);
  const std::uint32_t salt = Mix(seed);
  order.size = size;
  order.seed = seed;
  order.cells.resize(static_cast<size_t>(columns) * rows);
  for (std::uint32_t i = 0; i < order.cells.size(); ++i) {
    order.cells[i] = static_cast<std::uint64_t>(Mix(i ^ salt)) << 32 | i;
  }
  std::sort(order.cells.begin(), order.cells.end());
  return order;
}

void Dissolve(QSize size, double since, double progress, std::uint32_t seed, RevealMask& out) {
  if (size.isEmpty()) return;
  const int w = size.width(), h = size.height(), cell = DissolveCell(size);
  const int columns = (w + cell - 1) / cell;
  const DissolveOrder& order = DissolveOrderFor(size, seed);
  // The first cell whose hash is at or past a limit (2^32 is past them all).
  const auto from = [&order](std::uint64_t limit) {
    if (limit > 0xffffffffU) return order.cells.end();
    return std::lower_bound(order.cells.begin(), order.cells.end(), limit << 32);
  };
  const auto first = from(RevealLimit(since)), last = from(RevealLimit(progress));
  std::vector<std::uint32_t> revealed;
  revealed.reserve(static_cast<size_t>(last - first));
  for (auto it = first; it != last; ++it) revealed.push_back(static_cast<std::uint32_t>(*it));
  std::sort(revealed.begin(), revealed.end());
  // Row by row, neighbours in a row as one rectangle.
  for (size_t i = 0; i < revealed.size();) {
    const int row = static_cast<int>(revealed[i] / static_cast<std::uint32_t>(columns));
    const int start = static_cast<int>(revealed[i] % static_cast<std::uint32_t>(columns));
    size_t j = i + 1;
    while (j < revealed.size() && revealed[j] == revealed[j - 1] + 1 &&
           static_cast<int>(revealed[j] % static_cast<std::uint32_t>(columns)) != 0) {
      ++j;
    }
    const int count = static_cast<int>(j - i);
    const int y = row * cell, x0 = start * cell, x1 = std::min((start + count) * cell, w);
    Add(out, x0, y, x1 - x0, std::min(cell, h - y));
    i = j;
  }
}

// --- splits (barn doors) -----------------------------------------------------------

void SplitVerticalIn(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  const int w = size.width(), side = Part(w, progress / 2);
  const int right = std::max(side, w - side);
  Add(out, 0, 0, side, size.height());
  Add(out, right, 0, w - right, size.height());
}

void SplitVerticalOut(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  const int bw = Part(size.width(), progress);
  Add(out, (size.width() - bw) / 2, 0, bw, size.height());
}

void SplitHorizontalIn(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  const int h = size.height(), side = Part(h, progress / 2);
  const int bottom = std::max(side, h - side);
  Add(out, 0, 0, size.width(), side);
  Add(out, 0, bottom, size.width(), h - bottom);
}

void SplitHorizontalOut(QSize size, double, double progress, std::uint32_t, RevealMask& out) {
  const int bh = Part(size.height(), progress);
  Add(out, 0, (size.height() - bh) / 2, size.width(), bh);
}

// --- strips (a diagonal staircase moving the way the name says) ----------------------

constexpr int kStripsAcrossShortSide = 16;

void Strips(QSize size, double progress, bool towardsRight, bool downwards, RevealMask& out) {
  const int w = size.width(), h = size.height();
  const int cell = std::max(1, static_cast<int>(std::lround(std::min(w, h) / double(kStripsAcrossShortSide))));
  const int rows = (h + cell - 1) / cell, columns = (w + cell - 1) / cell;
  const double front = progress * (rows + columns);
  for (int i = 0; i < rows; ++i) {
    // Rows in top-to-bottom order; `r` counts them from the starting edge.
    const int r = downwards ? i : rows - 1 - i;
    const int y0 = downwards ? r * cell : std::max(0, h - (r + 1) * cell);
    const int y1 = downwards ? std::min(h, (r + 1) * cell) : h - r * cell;
    const double length = std::clamp((front - r) * cell, 0.0, static_cast<double>(w));
    const int len = static_cast<int>(std::lround(length));
    Add(out, towardsRight ? 0 : w - len, y0, len, y1 - y0);
  }
}

void StripsLeftDown(QSize s, double, double p, std::uint32_t, RevealMask& out) { Strips(s, p, false, true, out); }
void StripsLeftUp(QSize s, double, double p, std::uint32_t, RevealMask& out) { Strips(s, p, false, false, out); }
void StripsRightDown(QSize s, double, double p, std::uint32_t, RevealMask& out) { Strips(s, p, true, true, out); }
void StripsRightUp(QSize s, double, double p, std::uint32_t, RevealMask& out) { Strips(s, p, true, false, out); }

// --- random bars -----------------------------------------------------------------------

void BarsHorizontal(QSize size, double since, double progress, std::uint32_t seed, RevealMask& out) {
  const int w = size.width(), h = size.height(), t = RandomLineThickness(size);
  const int lines = (h + t - 1) / t;
  const std::uint64_t low = RevealLimit(since), limit = RevealLimit(progress);
  const std::uint32_t salt = Mix(seed);
  int runStart = -1;
  for (int i = 0; i <= lines; ++i) {
    const bool on = i < lines && Within(Mix(static_cast<std::uint32_t>(i) ^ salt), low, limit);
    if (on && runStart < 0) {
      runStart = i;
    } else if (!on && runStart >= 0) {
      Add(out, 0, runStart * t, w, std::min(i * t, h) - runStart * t);
      runStart = -1;
    }
  }
}

void BarsVertical(QSize size, double since, double progress, std::uint32_t seed, RevealMask& out) {
  const int w = size.width(), h = size.height(), t = RandomLineThickness(size);
  const int lines = (w + t - 1) / t;
  const std::uint64_t low = RevealLimit(since), limit = RevealLimit(progress);
  const std::uint32_t salt = Mix(seed);
  int runStart = -1;
  for (int i = 0; i <= lines; ++i) {
    const bool on = i < lines && Within(Mix(static_cast<std::uint32_t>(i) ^ salt), low, limit);
    if (on && runStart < 0) {
      runStart = i;
    } else if (!on && runStart >= 0) {
      Add(out, runStart * t, 0, std::min(i * t, w) - runStart * t, h);
      runStart = -1;
    }
  }
}

// How each reveal is drawn; its name is the one kReveals gives its number.
constexpr TransitionKind Kind(int number, RevealFunction reveal, bool leavesOutEarlier) {
  return {number, kReveals[static_cast<size_t>(number)].name, reveal, leavesOutEarlier};
}

constexpr std::array<TransitionKind, kTransitionKindCount> kKinds{{
    Kind(0, BoxIn, false),
    Kind(1, BoxOut, false),
    Kind(2, CircleIn, false),
    Kind(3, CircleOut, false),
    Kind(4, WipeUp, false),
    Kind(5, WipeDown, false),
    Kind(6, WipeRight, false),
    Kind(7, WipeLeft, false),
    Kind(8, BlindsVertical, false),
    Kind(9, BlindsHorizontal, false),
    Kind(10, CheckerAcross, false),
    Kind(11, CheckerDown, false),
    Kind(12, Dissolve, true),
    Kind(13, SplitVerticalIn, false),
    Kind(14, SplitVerticalOut, false),
    Kind(15, SplitHorizontalIn, false),
    Kind(16, SplitHorizontalOut, false),
    Kind(17, StripsLeftDown, false),
    Kind(18, StripsLeftUp, false),
    Kind(19, StripsRightDown, false),
    Kind(20, StripsRightUp, false),
    Kind(21, BarsHorizontal, true),
    Kind(22, BarsVertical, true),
}};

constexpr bool KindsInNumberOrder() {
  for (size_t i = 0; i < kKinds.size(); ++i)
    if (kKinds[i].number != static_cast<int>(i)) return false;
  return true;
}
static_assert(KindsInNumberOrder(), "kKinds follows kReveals' numbers");

void CopyWhole(const QImage& source, QImage& out) {
  if (out.size() != source.size() || out.format() != source.format()) {
    out = QImage(source.size(), source.format());
  }
  if (out.bytesPerLine() == source.bytesPerLine()) {
    std::memcpy(out.bits(), source.constBits(), static_cast<size_t>(source.sizeInBytes()));
    return;
  }
  const size_t rowBytes = static_cast<size_t>(source.width()) * 4;
  for (int y = 0; y < source.height(); ++y) std::memcpy(out.scanLine(y), source.constScanLine(y), rowBytes);
}

// Copies the masked parts of `to` over `out`, sweeping down in bands of rows
// so that many tall thin rectangles (vertical bars) still walk memory in
// order.
void CopyMasked(const QImage& to, const RevealMask& mask, QImage& out) {
  constexpr int kBandRows = 16;
  const QRect frame(QPoint(0, 0), to.size());
  uchar* outBase = out.bits();
  const uchar* toBase = to.constBits();
  const qsizetype outStride = out.bytesPerLine(), toStride = to.bytesPerLine();
  std::vector<QRect> active;
  size_t next = 0;
  for (int y0 = 0; y0 < frame.height(); y0 += kBandRows) {
    const int y1 = std::min(y0 + kBandRows, frame.height());
    while (next < mask.size() && mask[next].top() < y1) {
      const QRect r = mask[next++].intersected(frame);
      if (!r.isEmpty()) active.push_back(r);
    }
    for (const QRect& r : active) {
      const int top = std::max(r.top(), y0), bottom = std::min(r.bottom() + 1, y1);
      const size_t offset = static_cast<size_t>(r.left()) * 4, bytes = static_cast<size_t>(r.width()) * 4;
      for (int y = top; y < bottom; ++y) {
        std::memcpy(outBase + y * outStride + offset, toBase + y * toStride + offset, bytes);
      }
    }
    std::erase_if(active, [y1](const QRect& r) { return r.bottom() + 1 <= y1; });
  }
}

void FillMask(QSize size, int kind, double since, double progress, std::uint32_t seed, RevealMask& mask) {
  mask.clear();
  kKinds[static_cast<size_t>(kind)].reveal(size, since, progress, seed, mask);
  const auto byTop = [](const QRect& a, const QRect& b) { return a.top() < b.top(); };
  if (!std::is_sorted(mask.begin(), mask.end(), byTop)) std::stable_sort(mask.begin(), mask.end(), byTop);
}

using Span = std::pair<int, int>;  // [first, second) along a row

// The columns covered by `rects` (which all span the band being cut), in
// order, touching ones joined.
void SpansOf(const std::vector<QRect>& rects, std::vector<Span>& out) {
  out.clear();
  for (const QRect& r : rects) out.emplace_back(r.left(), r.right() + 1);
  std::sort(out.begin(), out.end());
  size_t kept = 0;
  for (const Span& s : out) {
    if (kept > 0 && s.first <= out[kept - 1].second) {
      out[kept - 1].second = std::max(out[kept - 1].second, s.second);
    } else {
      out[kept++] = s;
    }
  }
  out.resize(kept);
}

// The parts of `now` outside `before`. Both hold non-overlapping rectangles
// ordered by their top edge, and so does `out`: the rows are cut into bands
// at every edge, in which each rectangle spans the whole band or none of it.
void Subtract(const RevealMask& now, const RevealMask& before, RevealMask& out) {
  out.clear();
  std::vector<int> edges;
  edges.reserve(2 * (now.size() + before.size()));
  for (const RevealMask* mask : {&now, &before})
    for (const QRect& r : *mask) {
      edges.push_back(r.top());
      edges.push_back(r.bottom() + 1);
    }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  struct Sweep {
    const RevealMask& mask;
    size_t next = 0;
    std::vector<QRect> active;
    std::vector<Span> spans;
    void Enter(int y0) {
      while (next < mask.size() && mask[next].top() <= y0) active.push_back(mask[next++]);
      std::erase_if(active, [y0](const QRect& r) { return r.bottom() < y0; });
      SpansOf(active, spans);
    }
  };
  Sweep gained{now, 0, {}, {}}, earlier{before, 0, {}, {}};
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    const int y0 = edges[i], rows = edges[i + 1] - y0;
    gained.Enter(y0);
    earlier.Enter(y0);
    size_t e = 0;
    for (auto [x0, x1] : gained.spans) {
      while (x0 < x1) {
        while (e < earlier.spans.size() && earlier.spans[e].second <= x0) ++e;
        if (e == earlier.spans.size() || earlier.spans[e].first >= x1) {
          Add(out, x0, y0, x1 - x0, rows);
          break;
        }
        Add(out, x0, y0, earlier.spans[e].first - x0, rows);
        x0 = earlier.spans[e].second;
      }
    }
  }
}

}  // namespace

std::span<const TransitionKind> TransitionKinds() { return kKinds; }

void BlendFrames(const QImage& from, const QImage& to, double progress, const QRect& area, QImage& out, QPoint at) {
  const QPoint shift = at - area.topLeft();
  const QRect part = area & QRect(QPoint(0, 0), from.size()) & QRect(-shift, out.size());
  if (part.isEmpty() || from.size() != to.size() || from.depth() != 32 || to.depth() != 32 || out.depth() != 32) return;
  const auto weight = static_cast<std::uint32_t>(std::lround(std::clamp(progress, 0.0, 1.0) * 256.0));
  for (int y = part.top(); y <= part.bottom(); ++y) {
    const auto* f = reinterpret_cast<const std::uint32_t*>(from.constScanLine(y)) + part.left();
    const auto* t = reinterpret_cast<const std::uint32_t*>(to.constScanLine(y)) + part.left();
    auto* o = reinterpret_cast<std::uint32_t*>(out.scanLine(y + shift.y())) + part.left() + shift.x();
    BlendRow(f, t, o, part.width(), weight);
  }
}

void RenderTransition(const QImage& from, const QImage& to, int kind, double progress, std::uint32_t seed, QImage& out,
                      RevealMask& mask) {
  const bool known = kind >= 0 && kind < kTransitionKindCount;
  if (from.size() != to.size() || from.depth() != 32 || to.depth() != 32 || !(known || kind == kFadeKind)) {
    // Not a frame pair we can blend: show where the transition ends.
    out = to;
    return;
  }
  if (!(progress > 0.0)) {  // also catches NaN
    CopyWhole(from, out);
    return;
  }
  if (progress >= 1.0) {
    CopyWhole(to, out);
    return;
  }
  if (kind == kFadeKind) {
    if (out.size() != to.size() || out.format() != to.format()) out = QImage(to.size(), to.format());
    BlendFrames(from, to, progress, QRect(QPoint(0, 0), to.size()), out);
    return;
  }
  FillMask(from.size(), kind, 0.0, progress, seed, mask);
  CopyWhole(from, out);
  CopyMasked(to, mask, out);
}

void RevealGain(QSize size, int kind, double since, double progress, std::uint32_t seed, RevealMask& mask) {
  const QRect whole(QPoint(0, 0), size);
  if (kind < 0 || kind >= kTransitionKindCount) {
    mask.assign(1, whole);
    return;
  }
  since = std::clamp(since, 0.0, 1.0);
  if (!(progress > since)) {
    mask.clear();
    return;
  }
  if (kKinds[static_cast<size_t>(kind)].leavesOutEarlier) {
    FillMask(size, kind, since, std::min(progress, 1.0), seed, mask);
    return;
  }
  RevealMask now, before;
  if (progress >= 1.0) {
    now.assign(1, whole);
  } else {
    FillMask(size, kind, 0.0, progress, seed, now);
  }
  if (since > 0.0) FillMask(size, kind, 0.0, since, seed, before);
  Subtract(now, before, mask);
}

void AdvanceTransition(const QImage& to, int kind, double since, double progress, std::uint32_t seed, QImage& frame,
                       RevealMask& mask) {
  if (frame.size() != to.size() || frame.depth() != 32 || to.depth() != 32) {
    CopyWhole(to, frame);
    mask.assign(1, QRect(QPoint(0, 0), to.size()));
    return;
  }
  RevealGain(to.size(), kind, since, progress, seed, mask);
  CopyMasked(to, mask, frame);
}

QImage RenderTransition(const QImage& from, const QImage& to, int kind, double progress, std::uint32_t seed) {
  QImage out;
  RevealMask mask;
  RenderTransition(from, to, kind, progress, seed, out, mask);
  return out;
}

}  // namespace kalivue
