// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include <QLocale>

#include "pictures/Picture.h"

namespace kalivue {

// The caption of a photo: the day it was taken in `language`'s words
// ("14 juillet 2023" in French, "14 July 2023" in British English), then
// the name of the picture's folder when that is not `showFolder` itself (a
// picture from a subfolder). UTF-8; empty when the day is not known.
std::string CaptionText(DateTaken taken, const std::string& picturePath, const std::string& showFolder,
                        const QLocale& language);

// The caption as the page holds it: Latin-1 text in which anything beyond
// ASCII, and the characters HTML gives a meaning, stand as numeric
// references (&#233;); and back to UTF-8.
std::string EscapeCaption(std::string_view utf8);
std::string UnescapeCaption(std::string_view text);

}  // namespace kalivue
