// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteTokens.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"

namespace kalivue {
namespace {

// Gives an empty string for an empty file and for one that cannot be opened.
std::string Read(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(RemoteTokensTest, OnlyHashesAreKeptInAPrivateFileThatOutlivesTheProgram) {
  const testing::TempDir dir;
  // The test makes neither of the two folders, so storing the first token has to create them.
  const std::string file = dir / "state/kalivue/remote-tokens";
  std::string token;
  {
    // In a block of its own, so that the object is gone before the file is looked at and the later
    // check depends on what was stored.
    RemoteTokens tokens(file);
    token = tokens.Issue();
    EXPECT_TRUE(tokens.Check(token));
  }
  // 32 bytes in base64url, unpadded.
  EXPECT_EQ(token.size(), 43u);
  EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);

  const std::string stored = Read(file);
  // One token takes one line: 64 characters and a newline.
  EXPECT_EQ(stored.size(), 65u) << stored;
  EXPECT_EQ(stored.find(token), std::string::npos);
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  // The mask drops the file type bits and leaves the permissions: reading and writing for the
  // owner alone.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  RemoteTokens again(file);
  EXPECT_TRUE(again.Check(token));
  // An empty token, one a character short, one a character long, and one with the length of a
  // stored line.
  for (const std::string& wrong : {std::string(), token.substr(1), token + "A", std::string(64, 'a')})
    EXPECT_FALSE(again.Check(wrong)) << wrong;

  again.ForgetAll();
  EXPECT_FALSE(again.Check(token));
  // The file is emptied at once, so a new object does not bring the tokens back.
  EXPECT_EQ(Read(file), "");
  EXPECT_FALSE(RemoteTokens(file).Check(token));
}

TEST(RemoteTokensTest, TheOldestGoesWhenThereAreTooMany) {
  const testing::TempDir dir;
  RemoteTokens tokens(dir / "tokens");
  std::vector<std::string> issued;
  // One more than the limit is issued, so the first is dropped and the second is now the oldest
  // kept.
  for (std::size_t i = 0; i <= RemoteTokens::kMostTokens; ++i) issued.push_back(tokens.Issue());
  EXPECT_FALSE(tokens.Check(issued.front()));
  EXPECT_TRUE(tokens.Check(issued[1]));
  EXPECT_TRUE(RemoteTokens(dir / "tokens").Check(issued.back()));
  // Counted by a fresh object, so the file was trimmed as well as the list in memory.
  EXPECT_EQ(RemoteTokens(dir / "tokens").Count(), RemoteTokens::kMostTokens);
}

// A file that is damaged, a folder, or in a place that cannot be written:
// no tokens from it, and a token issued there still works until the end.
TEST(RemoteTokensTest, AFileThatCannotBeReadOrWrittenGivesNoTokens) {
  const testing::TempDir dir;
  // Four kinds of bad line: a wrong length, the right length with a letter that is no hex digit,
  // an empty line, and an overlong one without a final newline.
  std::ofstream(dir / "damaged") << "not a hash\n" << std::string(64, 'g') << "\n\n" << std::string(2000, 'f');
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_directory(dir / "locked");
  // The folder can be entered but not written to, so no file can be created in it.
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  for (const char* name : {"missing", "damaged", "folder", "locked/tokens"}) {
    RemoteTokens tokens(dir / name);
    EXPECT_EQ(tokens.Count(), 0u) << name;
    const std::string token = tokens.Issue();
    EXPECT_TRUE(tokens.Check(token)) << name;
  }
}

}  // namespace
}  // namespace kalivue
