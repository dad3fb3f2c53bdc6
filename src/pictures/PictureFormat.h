#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kalivue {

enum class PictureFormat { kBmp, kGif, kJpeg };

// The text after the last "." past the last "/", without the dot; empty
// when the name has no dot.
std::string_view PictureExtension(std::string_view path);

// The format a path's extension names (case-insensitive), if any.
std::optional<PictureFormat> FormatOfExtension(std::string_view path);

// The same for the page, which names the file it refuses: throws
// PictureError "Extension de fichier graphique inconnue (.xxx)".
PictureFormat PictureFormatFor(std::string_view path);

// The format a file's first bytes show, if any.
std::optional<PictureFormat> SniffFormat(std::span<const unsigned char> head);

}  // namespace kalivue
