// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>

#include <vector>

namespace kalivue::demo {

// Encodes frames of one size as a GIF with one shared palette, so colours do
// not flicker between frames. More than one frame makes an animation that
// loops for ever, each frame shown for delayCentiseconds.
// Throws std::runtime_error when giflib fails.
QByteArray EncodeGif(const std::vector<QImage>& frames, int delayCentiseconds);

}  // namespace kalivue::demo
