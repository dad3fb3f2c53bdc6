// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>

namespace kalivue {

// The background of a picture that does not fill the screen: the same
// picture scaled to cover `frame` (cut to the frame's shape around its
// centre), strongly blurred and darkened so that the photo in front stands
// out. `picture` is the decoded picture (32 bits per pixel); the result is
// an opaque RGB32 image of `frame`, or a null image when either is empty.
// Pure: safe on any thread.
QImage MakeBackdrop(const QImage& picture, QSize frame);

}  // namespace kalivue
