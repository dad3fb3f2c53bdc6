// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>

namespace kalivue {

// The about box's picture, drawn by us: 325 x 211, 24 bits per pixel. Its
// rounded-off corners are in the transparent colour, the colour of the
// bottom-left pixel, which nothing else in the picture uses.
QImage AboutPicture();

// The colour the box leaves undrawn: the picture's bottom-left pixel.
QColor TransparentColour(const QImage& picture);

}  // namespace kalivue
