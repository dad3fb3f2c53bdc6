// SPDX-License-Identifier: GPL-3.0-or-later
// The table of the show's choices: values that read back as they are
// written, and the documents that tell the user about its options.
#include "base/ShowChoices.h"

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kalivue {
namespace {

std::vector<std::string> Lines(const std::string& name) {
  std::ifstream file(std::string(KALIVUE_SOURCE_DIR) + "/" + name);
  EXPECT_TRUE(file) << name;
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
  return parts;
}

// `text` with every `from` replaced by `to`.
std::string Replaced(std::string text, char from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, 1, to);
  return text;
}

// "--name" as the man page spells it.
std::string ManOption(const std::string& name) { return Replaced("--" + name, '-', "\\-"); }

std::string PlainCaption(const char* caption) { return Replaced(caption, '&', ""); }

// The option a man page line ".B \-\-name ..." (or .BI, .BR) opens with;
// empty for any other line.
std::string ManOptionOpening(const std::string& line) {
  size_t at = 0;
  for (const char* mark : {".B ", ".BI ", ".BR "})
    if (line.rfind(mark, 0) == 0) at = std::string(mark).size();
  if (at == 0 || line.compare(at, 4, "\\-\\-") != 0) return {};
  size_t end = at + 4;
  while (end < line.size() && (std::islower(static_cast<unsigned char>(line[end])) || line.compare(end, 2, "\\-") == 0))
    end += line[end] == '\\' ? 2 : 1;
  return line.substr(at, end - at);
}

// Every value the menu offers reads as itself and prints back the same, so
// that its item is marked when it is in force; the first show's value too.
TEST(ShowChoices, EveryValueReadsBackAsItIsWritten) {
  for (const ShowChoice& choice : ShowChoices()) {
    SCOPED_TRACE(choice.name);
    std::vector<ChoiceValue> values = choice.values();
    if (choice.menu == MenuKind::Check) {
      EXPECT_EQ(values.size(), 2u);
    }
    values.push_back({choice.print(ShowOptions{}), {}});
    for (const ChoiceValue& value : values) {
      ShowOptions options;
      EXPECT_TRUE(choice.parse(value.text, options)) << value.text;
      EXPECT_EQ(choice.print(options), value.text);
    }
    if (choice.syntax != ValueSyntax::Name) {
      ShowOptions options;
      EXPECT_FALSE(choice.parse("nonsense", options));
      EXPECT_EQ(options, ShowOptions{});
    }
  }
}

TEST(ShowChoices, TheManPageTellsEveryOption) {
  const std::vector<std::string> page = Lines("data/kalivue.1");
  // The long options the man page tells of, each with the line that opens
  // its paragraph.
  std::map<std::string, std::string> told;
  for (size_t i = 1; i < page.size(); ++i) {
    const std::string option = page[i - 1] == ".TP" ? ManOptionOpening(page[i]) : std::string();
    if (!option.empty()) told[option] = page[i];
  }
  std::set<std::string> options = {ManOption("help-all")};
  for (const ShowChoice& choice : ShowChoices()) {
    if (!choice.option) continue;
    SCOPED_TRACE(choice.option);
    options.insert(ManOption(choice.option));
    if (choice.listOption) options.insert(ManOption(choice.listOption));
    if (!choice.valueSyntax) continue;
    const std::string& line = told[ManOption(choice.option)];
    for (const std::string& word : Split(choice.valueSyntax, '|'))
      EXPECT_NE(line.find(word), std::string::npos) << word << " in: " << line;
  }
  std::set<std::string> toldOptions;
  for (const auto& [option, line] : told) toldOptions.insert(option);
  EXPECT_EQ(toldOptions, options);
}

TEST(ShowChoices, TheReadmeTellsEveryOptionWithItsMenuEntry) {
  std::set<std::string> rows;
  for (const std::string& line : Lines("README.md"))
    if (line.rfind("| `--", 0) == 0) rows.insert(line.substr(0, line.find(" |", line.find(" | ") + 3) + 2));
  std::set<std::string> expected;
  for (const ShowChoice& choice : ShowChoices()) {
    if (!choice.option) continue;
    std::string spelling = std::string("`--") + choice.option;
    if (choice.valueSyntax) spelling += " " + Replaced(choice.valueSyntax, '|', "\\|");
    spelling += "`";
    if (choice.listOption) spelling += std::string(", `--") + choice.listOption + "`";
    expected.insert("| " + spelling + " | " + PlainCaption(choice.caption) + " |");
  }
  EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace kalivue
