// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/Caption.h"

#include <charconv>
#include <cstdint>

#include <QDate>
#include <QFile>
#include <QRegularExpression>

namespace kalivue {
namespace {

// The language's long date without the day of the week: a photo's caption
// says when, not which weekday.
QString DayFormat(const QLocale& language) {
  QString format = language.dateFormat(QLocale::LongFormat);
  // The separators around the weekday go with it: "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy" once
  // trimmed. The single space put back keeps neighbours apart when the weekday stands in the
  // middle.
  static const QRegularExpression weekday(QStringLiteral("[,\\s]*dddd[,\\s]*"));
  format.replace(weekday, QStringLiteral(" "));
  return format.trimmed();
}

// The last name of the folder holding `path`, and whether it is `showFolder`.
std::string FolderOf(const std::string& path, const std::string& showFolder, bool& isShowFolder) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  // A bare name counts as being in the show folder. Otherwise `showFolder` must end in a slash to
  // match, because `folder` keeps its own.
  isShowFolder = folder.empty() || folder == showFolder;
  // The search starts before the trailing slash: for "/photos/Rome/a.jpg", `folder` is
  // "/photos/Rome/" (13 characters), the slash is found at 7, and 4 characters from 8 give "Rome".
  // "Rome/a.jpg" has no earlier slash and gives an empty name.
  const std::size_t before = folder.size() >= 2 ? folder.rfind('/', folder.size() - 2) : std::string::npos;
  return before == std::string::npos ? std::string() : folder.substr(before + 1, folder.size() - before - 2);
}

}  // namespace

std::string CaptionText(DateTaken taken, const std::string& picturePath, const std::string& showFolder,
                        const QLocale& language) {
  const QDate day(taken.year, taken.month, taken.day);
  // An impossible date, such as 31 February, gives no caption at all, not even the folder's name.
  if (!taken.Known() || !day.isValid()) return {};
  QString text = language.toString(day, DayFormat(language));
  bool isShowFolder = true;
  const std::string folder = FolderOf(picturePath, showFolder, isShowFolder);
  if (!isShowFolder && !folder.empty()) text += QStringLiteral(" \u00b7 ") + QFile::decodeName(folder.c_str());
  return text.toStdString();
}

// The result is printable ASCII only: "é" becomes "&#233;". Going through UCS-4 gives a character
// beyond the 16-bit range one reference instead of two surrogates. Escaping "&" itself lets
// UnescapeCaption restore a literal "&#233;" unchanged.
std::string EscapeCaption(std::string_view utf8) {
  std::string out;
  for (const char32_t c : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4()) {
    if (c >= 0x20 && c < 0x7f && c != '&' && c != '<' && c != '>' && c != '"') {
      out += static_cast<char>(c);
    } else {
      out += "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";";
    }
  }
  return out;
}

std::string UnescapeCaption(std::string_view text) {
  std::u32string chars;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i).starts_with("&#")) {
      std::uint32_t code = 0;
      const char* first = text.data() + i + 2;
      const char* last = text.data() + text.size();
      const auto [end, error] = std::from_chars(first, last, code);
      // `end != last` must be tested before `*end` is read, as the digits may run to the end of
      // the text. A number too big for 32 bits arrives as an error; zero and values above 0x10ffff
      // are refused, and the text then stays as written.
      if (error == std::errc() && end != first && end != last && *end == ';' && code > 0 && code <= 0x10ffff) {
        chars += static_cast<char32_t>(code);
        // Leaves `i` on the semicolon, which the loop's increment then passes.
        i = static_cast<std::size_t>(end - text.data());
        continue;
      }
    }
    // Each other byte becomes one code point, which suits the ASCII that EscapeCaption writes;
    // named references such as "&amp;" pass through undecoded.
    chars += static_cast<char32_t>(static_cast<unsigned char>(text[i]));
  }
  return QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size())).toStdString();
}

}  // namespace kalivue
