// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <vector>

#include <QSize>

#include "pictures/ByteInput.h"
#include "pictures/DecodedPicture.h"
#include "pictures/Picture.h"

namespace kalivue {

// The logical screen size; walks every block to the trailer, passing over
// the image data by its sub-block lengths. Throws PictureError with giflib's
// text ("Premature end of data" for a file cut short).
PictureSize ReadGifSize(ByteInput& input);

// Decodes a GIF as a browser plays it: frames composited with their disposal
// methods, transparency over black, interlaced images, delays of 0 or 10 ms
// shown for 100 ms, the NETSCAPE2.0 loop count (absent: once; 0: for ever;
// n: n + 1 plays). The file's bytes are kept; frames are decoded one at a
// time. The composited canvas has the logical screen's size while that stays
// within kGifCanvasLimit pixels (kGifAnimationCanvasLimit for an animation,
// whose every frame is reduced again on the UI thread); a bigger screen (a
// header may claim 65535 x 65535) is composited straight at the target size,
// each target pixel taking the nearest screen pixel. The first frame comes in the
// result; a GIF of one frame has no animation. Any thread; the animation
// then belongs to whoever holds it (one thread at a time).
DecodedPicture DecodeGif(std::vector<unsigned char> bytes, QSize target, const std::atomic<bool>* cancel);

constexpr long kGifCanvasLimit = 16L * 1024 * 1024;
constexpr long kGifAnimationCanvasLimit = 4L * 1024 * 1024;

// Browsers show a frame asking for 0 or 1 centisecond for 100 ms.
int GifDelayMs(int centiseconds);

}  // namespace kalivue
