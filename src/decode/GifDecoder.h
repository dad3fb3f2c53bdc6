#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include <QSize>

#include "decode/Decoder.h"

namespace kalivue {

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
DecodedPicture DecodeGif(std::vector<uint8_t> bytes, QSize target, const std::atomic<bool>* cancel);

constexpr long kGifCanvasLimit = 16L * 1024 * 1024;
constexpr long kGifAnimationCanvasLimit = 4L * 1024 * 1024;

// Browsers show a frame asking for 0 or 1 centisecond for 100 ms.
int GifDelayMs(int centiseconds);

}  // namespace kalivue
