// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FolderEntry.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace kalivue {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks that FolderEntry resolves a line's path and makes its folder the working folder, or fails
// and leaves the working folder alone. Each test waits for the outcome before it reads Line. The
// destructor goes back to the folder noted at the start, before dir_ is removed.
class FolderEntryTest : public ::testing::Test {
 protected:
  FolderEntryTest() { std::ofstream(root_ + "/b.jpg") << "x"; }
  ~FolderEntryTest() override { fs::current_path(before_); }

  static CommandLine Given(const std::string& path) {
    CommandLine line;
    line.path = path;
    // A choice unrelated to the path, to show that the rest of the line comes through.
    line.choices[static_cast<std::size_t>(ChoiceKey::shuffle)] = "true";
    return line;
  }

  fs::path before_ = fs::current_path();
  QTemporaryDir dir_;
  // Canonical because current_path() returns a path without symbolic links, and the two are
  // compared.
  std::string root_ = fs::canonical(dir_.path().toStdString()).string();
};

TEST_F(FolderEntryTest, APictureGivenEntersItsFolderAndKeepsTheRestOfTheLine) {
  const FolderEntry entry(Given(root_ + "/b.jpg"));
  ASSERT_EQ(entry.Wait(20s), FolderEntry::State::Entered);
  EXPECT_EQ(fs::current_path(), root_);
  const CommandLine line = entry.Line();
  EXPECT_EQ(line.folder, root_);
  EXPECT_EQ(line.picture, "b.jpg");
  EXPECT_EQ(line.Given(ChoiceKey::shuffle), "true");
}

TEST_F(FolderEntryTest, AFolderThatCannotBeShownFailsWithOneLineAndTheFolderUnchanged) {
  for (const std::string& path : {root_ + "/missing", root_ + "/b.jpg/"}) {
    const FolderEntry entry(Given(path));
    ASSERT_EQ(entry.Wait(20s), FolderEntry::State::Failed) << path;
    const std::string text = entry.Line().text;
    EXPECT_EQ(text.rfind("kalivue: ", 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_EQ(fs::current_path(), before_) << path;
  }
}

}  // namespace
}  // namespace kalivue
