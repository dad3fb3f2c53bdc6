#pragma once

#include <QImage>
#include <string>

namespace kalivue::fixtures {

// Pictures of today's formats written by their own encoders (cwebp,
// webpmux, avifenc, heif-enc, cjxl, ImageMagick), for tests only.

// A PNG of `image`, with an eXIf chunk holding `orientation` unless it is 1.
std::string PngWithOrientation(const QImage& image, int orientation);

// `upright` as a camera would store it for `orientation` (1 to 8): the
// picture that, turned as the orientation says, is `upright`.
QImage StoredFor(const QImage& upright, int orientation);

// Runs a shell command; true when it succeeded.
bool RunCommand(const std::string& command);

}  // namespace kalivue::fixtures
