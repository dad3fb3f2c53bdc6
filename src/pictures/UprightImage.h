// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>

#include "pictures/ExifOrientation.h"

namespace kalivue {

// The size to decode a picture stored in `orientation` at, so that turned
// upright it is `upright`.
QSize StoredSize(QSize upright, Orientation orientation);

// `stored` turned and mirrored as `orientation` says, in one pass
// over a picture of its own size; `stored` itself for Upright.
QImage TurnUpright(const QImage& stored, Orientation orientation);

}  // namespace kalivue
