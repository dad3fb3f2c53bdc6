// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <QImage>
#include <QRect>
#include <QSize>

#include "base/Reveals.h"

namespace kalivue {

// Where the new frame shows through: non-overlapping rectangles in the
// frame's pixels, ordered by their top edge.
using RevealMask = std::vector<QRect>;

// One reveal kind: a pure function of the frame size, the progress (0 shows
// none of the new frame, 1 all of it) and a per-transition random seed. Every
// kind only grows its mask as the progress grows. `since` is the progress of
// a frame already drawn (0 for none): a kind may then leave out what was
// revealed by `since`, as the random ones do, or give its whole mask.
using RevealFunction = void (*)(QSize size, double since, double progress, std::uint32_t seed, RevealMask& out);

struct TransitionKind {
  int number;
  const char* name;
  RevealFunction reveal;
  bool leavesOutEarlier;  // `reveal` leaves out what was revealed by `since`
};

inline constexpr int kTransitionKindCount = kRevealCount;
inline constexpr int kTransitionDurationMs = 2000;
// The cross-fade: not a reveal, every pixel changes at every frame. The
// functions below treat it as a kind of its own beyond the 23.
inline constexpr int kFadeKind = kTransitionKindCount;

// The 23 page-enter kinds, indexed by their number (0 box in ... 22 random
// bars vertical).
std::span<const TransitionKind> TransitionKinds();

// Writes into `out` the frame of transition `kind` at `progress`: `from`
// where the mask leaves it, `to` inside the mask. `from` and `to` must have
// the same size and be 32 bits per pixel; `out` is reallocated only when its
// size or format differ, and `mask` is scratch space reused across frames.
// Pure and reentrant: safe on any thread as long as the images are not
// shared with one that writes them.
void RenderTransition(const QImage& from, const QImage& to, int kind, double progress, std::uint32_t seed, QImage& out,
                      RevealMask& mask);

// Writes into `out` the part `area` of the cross-fade from `from` to `to` at
// `progress`, with its top-left corner at `at` (by default where it stands);
// the three images must be 32 bits per pixel and `from` and `to` of one
// size. What falls outside an image is left out.
void BlendFrames(const QImage& from, const QImage& to, double progress, const QRect& area, QImage& out, QPoint at);
inline void BlendFrames(const QImage& from, const QImage& to, double progress, const QRect& area, QImage& out) {
  BlendFrames(from, to, progress, area, out, area.topLeft());
}

// The same, returning a new frame.
QImage RenderTransition(const QImage& from, const QImage& to, int kind, double progress, std::uint32_t seed);

// What transition `kind` reveals between progress `since` and `progress` (1
// or more: the end): the rectangles that change, ordered by their top edge;
// the whole frame for the fade and for an unknown kind.
void RevealGain(QSize size, int kind, double since, double progress, std::uint32_t seed, RevealMask& mask);

// Moves `frame`, which holds this same reveal (same `to`, kind and seed)
// at progress `since`, on to `progress` (1 or more: the end). Masks only
// grow, so copying what the mask gained from `to` is enough. Leaves in `mask`
// the rectangles it changed, ordered by their top edge: all that has to reach
// the screen.
void AdvanceTransition(const QImage& to, int kind, double since, double progress, std::uint32_t seed, QImage& frame,
                       RevealMask& mask);

}  // namespace kalivue
