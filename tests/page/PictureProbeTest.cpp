// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/PictureProbe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "PictureFixtures.h"
#include "TempDir.h"
#include "pictures/MeasurePicture.h"
#include "pictures/Picture.h"

namespace kalivue {
namespace {

using fixtures::MakeBmp;
using fixtures::WriteFile;
// Checks that PictureProbe reports a file as it is at each look, and reads its header again only
// after a change. Look asks about a file in the temporary folder and waits for the answer; a count
// kept in the measuring callback shows how often a header was really read. Errors travel inside
// the answer and come out when its size is asked for.
constexpr std::chrono::seconds kPatience{10};

class PictureProbeTest : public ::testing::Test {
 protected:
  ProbedPicture Look(const std::string& name) {
    const auto answer = probe_.Answer(probe_.Ask(dir_ / name), kPatience);
    if (!answer) ADD_FAILURE() << name << ": no answer";
    return answer.value_or(ProbedPicture{});
  }
  static std::string Message(const ProbedPicture& probed) {
    try {
      // Size throws the error the probe kept, so the text can be compared here.
      probed.Size();
    } catch (const PictureError& e) {
      return e.what();
    }
    return "(measured)";
  }

  testing::TempDir dir_;
  std::atomic<int> headersRead_ = 0;
  // Declared last because its callback uses headersRead_: members are destroyed in reverse order,
  // so the probe goes before the count it writes to.
  PictureProbe probe_{{}, [this](const std::string& path) {
                        ++headersRead_;
                        return MeasurePicture(path);
                      }};
};

// Each look sees the file as it is now; an unchanged one is not read again.
TEST_F(PictureProbeTest, LooksAgainAndReadsTheHeaderOnlyWhenTheFileChanged) {
  WriteFile(dir_ / "a.bmp", MakeBmp({.width = 64, .height = 48}));
  EXPECT_EQ(Look("a.bmp").Size().width, 64);
  EXPECT_EQ(Look("a.bmp").Size().width, 64);
  EXPECT_EQ(headersRead_, 1);

  // Replaced by a sync: another file of the same name.
  WriteFile(dir_ / "a.new", MakeBmp({.width = 32, .height = 16}));
  // rename puts another file under the old name in one step, so the probe must notice more than
  // that the name still exists.
  ASSERT_EQ(::rename((dir_ / "a.new").c_str(), (dir_ / "a.bmp").c_str()), 0);
  EXPECT_EQ(Look("a.bmp").Size().width, 32);
  EXPECT_EQ(headersRead_, 2);

  ASSERT_EQ(::unlink((dir_ / "a.bmp").c_str()), 0);
  const ProbedPicture removed = Look("a.bmp");
  EXPECT_TRUE(removed.gone);
  EXPECT_NE(Message(removed), "(measured)");
}

TEST_F(PictureProbeTest, WhatIsNoPictureFileAnyMoreIsGoneAndABrokenOneSaysWhy) {
  ASSERT_EQ(::mkdir((dir_ / "folder.jpg").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((dir_ / "pipe.jpg").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("nowhere.jpg", (dir_ / "dangling.jpg").c_str()), 0);
  // The signature alone, so the file is present but cannot be measured: not gone, yet its size
  // throws.
  WriteFile(dir_ / "broken.gif", "GIF89a");
  for (const char* name : {"folder.jpg", "pipe.jpg", "dangling.jpg", "missing.jpg"})
    EXPECT_TRUE(Look(name).gone) << name;
  const ProbedPicture broken = Look("broken.gif");
  EXPECT_FALSE(broken.gone);
  EXPECT_EQ(Message(broken), "Premature end of data");
}

}  // namespace
}  // namespace kalivue
