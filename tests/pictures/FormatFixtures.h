// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "PictureFixtures.h"

namespace kalivue::fixtures {

// Pictures of today's formats written by their own encoders (cwebp,
// webpmux, avifenc, heif-enc, cjxl, ImageMagick), for tests only.

// A PNG of `image`, with an eXIf chunk holding `orientation` unless it is 1.
std::string PngWithOrientation(const QImage& image, int orientation);
// `image` as a PNG with an eXIf chunk of `exif` before its pixels (none
// without), where libpng reads it with the header.
std::string PngWithExif(const QImage& image, const std::optional<ExifSpec>& exif);

// An animated PNG of `frames` (all the same size), each shown `delayMs`,
// played `plays` times (0: for ever). Each frame replaces the canvas.
std::string MakeApng(const std::vector<QImage>& frames, int delayMs, int plays);

// `upright` as a camera would store it for `orientation` (1 to 8): the
// picture that, turned as the orientation says, is `upright`.
QImage StoredFor(const QImage& upright, int orientation);

// Runs a shell command; true when it succeeded.
bool RunCommand(const std::string& command);

}  // namespace kalivue::fixtures
