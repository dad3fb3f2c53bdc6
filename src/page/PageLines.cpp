// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/PageLines.h"

#include <array>

namespace kalivue::pagelines {

namespace {

struct Reference {
  std::string_view text;  // written after "&"
  char byte;
};

// The only references the page's path ever holds.
constexpr std::array<Reference, 4> kReferences = {{
    {"quot;", '"'},
    {"#13;", '\r'},
    {"#10;", '\n'},
    {"amp;", '&'},
}};

bool StartsWithReference(std::string_view rest) {
  for (const auto& reference : kReferences) {
    if (rest.starts_with(reference.text)) return true;
  }
  return false;
}

}  // namespace

// Linux names may hold a quote, CR or LF, which would end the src attribute
// or the line. Those three become &quot; &#13; &#10;. An "&" becomes &amp;
// only where the bytes after it would read back as one of these four
// references; every other byte (spaces, accents, "&", "#", "<", bytes that
// are not UTF-8) is written as it is, so ordinary names stay untouched.
std::string EscapePicturePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    switch (c) {
      case '"': out += "&quot;"; break;
      case '\r': out += "&#13;"; break;
      case '\n': out += "&#10;"; break;
      case '&': out += StartsWithReference(path.substr(i + 1)) ? "&amp;" : "&"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UnescapePicturePath(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      const std::string_view rest = text.substr(i + 1);
      bool replaced = false;
      for (const auto& reference : kReferences) {
        if (rest.starts_with(reference.text)) {
          out += reference.byte;
          i += reference.text.size();
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace kalivue::pagelines
