// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsFile.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace kalivue {
namespace {

std::string Slurp(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SettingsFileTest : public ::testing::Test {
 protected:
  void Write(const std::string& text) {
    std::ofstream(path_.toStdString(), std::ios::binary | std::ios::trunc) << text;
  }

  QTemporaryDir dir_;
  QString path_ = dir_.path() + "/kalivue/kalivue.conf";
  std::string warning_;
};

TEST_F(SettingsFileTest, EveryChoiceComesBackAsItWasWritten) {
  // No file: the first show's choices, and nothing to say.
  EXPECT_EQ(ReadSettings(path_, warning_), ShowOptions{});
  EXPECT_EQ(warning_, "");

  ShowOptions chosen;
  chosen.delay = 42;  // none of the menu's
  chosen.transitionTime = 5;
  chosen.music = false;
  chosen.fullScreen = chosen.subfolders = chosen.shuffle = chosen.unattended = chosen.caption = true;
  chosen.screen = "HDMI-1";
  chosen.transition = {TransitionMode::Reveal, 12};
  chosen.fill = BackgroundFill::Blur;
  chosen.clipLength = 45;
  chosen.clipSound = true;
  chosen.livePhotos = LivePhotos::Motion;
  ASSERT_TRUE(WriteSettings(path_, chosen, warning_)) << warning_;
  EXPECT_EQ(ReadSettings(path_, warning_), chosen);
  EXPECT_EQ(warning_, "");
  // Keys and values spelt as they always were: files already written read
  // the same.
  EXPECT_EQ(Slurp(path_),
            "[show]\nawake=\ncaption=true\nclipLength=45\nclipSound=true\ndelaySeconds=42\nfill=blur\nfullScreen=true\n"
            "livePhotos=motion\nmusic=false\nremote=\nscreen=HDMI-1\nshuffle=true\nsubfolders=true\ntransition=12\n"
            "transitionTime=5\nunattended=true\n");
  for (TransitionChoice transition :
       {TransitionChoice{}, TransitionChoice{TransitionMode::Fade, 0}, TransitionChoice{TransitionMode::None, 0}}) {
    chosen.transition = transition;
    ASSERT_TRUE(WriteSettings(path_, chosen, warning_));
    EXPECT_EQ(ReadSettings(path_, warning_).transition, transition) << TransitionText(transition);
  }
}

TEST_F(SettingsFileTest, ADamagedFileGivesTheDefaultsAndOneLine) {
  ASSERT_TRUE(WriteSettings(path_, ShowOptions{}, warning_));
  const std::string cases[] = {
      "[show]\ndelaySeconds=0\n",
      "[show]\ndelaySeconds=86401\n",
      "[show]\ndelaySeconds=-5\n",
      "[show]\ndelaySeconds=seven\n",
      "[show]\ndelaySeconds=5s\n",
      "[show]\ntransitionTime=0\n",
      "[show]\ntransitionTime=11\n",
      "[show]\ntransitionTime=2.5\n",
      "[show]\nshuffle=maybe\n",
      "[show]\ntransition=23\n",
      "[show]\nfill=grey\n",
      "[show]\nclipLength=86401\n",
      "[show]\nlivePhotos=moving\n",
      "[show]\ncaption=true\nmusic=2\n",
      std::string("\x89PNG\r\n\x1a\n\0\0\xff\xfe[show\n=", 20),  // not text at all
  };
  for (const std::string& text : cases) {
    Write(text);
    EXPECT_EQ(ReadSettings(path_, warning_), ShowOptions{}) << text;
    EXPECT_NE(warning_, "") << text;
    EXPECT_EQ(warning_.find('\n'), std::string::npos) << warning_;
  }
  // A file of other keys, or of one valid key, is no damage; nor spaces
  // around a word or a number, nor a flag in capitals. A name is taken as
  // it stands, empty or not.
  Write("[show]\nshuffle=true\n[elsewhere]\nx=1\n");
  EXPECT_TRUE(ReadSettings(path_, warning_).shuffle);
  EXPECT_EQ(warning_, "");
  Write("[show]\ndelaySeconds= 86400 \nfill= blur\ncaption=TRUE \nscreen=\n");
  ShowOptions edited;
  edited.delay = 86400;
  edited.fill = BackgroundFill::Blur;
  edited.caption = true;
  EXPECT_EQ(ReadSettings(path_, warning_), edited);
  EXPECT_EQ(warning_, "");
  Write("[show]\nscreen=\" HDMI-1\"\n");
  EXPECT_EQ(ReadSettings(path_, warning_).screen, " HDMI-1");
}

// Files written before any delay could be chosen hold the delay item's
// interval in milliseconds under "delay".
TEST_F(SettingsFileTest, TheEarlierDelayKeyStillReads) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path_).path()));
  const std::pair<std::string, int> cases[] = {
      {"[show]\ndelay=5000\n", 3},
      {"[show]\ndelay= 17000\n", 15},
      {"[show]\ndelay=17000\ndelaySeconds=42\n", 42},  // the new key wins
      {"[show]\ndelaySeconds=42\ndelay=17000\n", 42},
      {"[show]\ndelay=15\n", 5},  // no item's interval: the default, and no damage
      {"[show]\ndelay=seven\n", 5},
  };
  for (const auto& [text, seconds] : cases) {
    Write(text);
    EXPECT_EQ(ReadSettings(path_, warning_).delay, seconds) << text;
    EXPECT_EQ(warning_, "") << text;
  }
  ASSERT_TRUE(WriteSettings(path_, ReadSettings(path_, warning_), warning_));
  EXPECT_EQ(Slurp(path_).find("delay="), std::string::npos) << Slurp(path_);
}

// A schedule is written by hand: with its commas and semicolons unquoted,
// it reads as it was meant; one that cannot be read is one line, and the
// frame never sleeps, the other choices kept.
TEST_F(SettingsFileTest, TheAwakeScheduleReadsAsWrittenOrNeverSleeps) {
  ShowOptions chosen;
  chosen.shuffle = true;
  chosen.awake = "mon-fri 06:30-08:15,17:00-23:30; sat,sun 08:00-23:59";
  ASSERT_TRUE(WriteSettings(path_, chosen, warning_)) << warning_;
  EXPECT_EQ(ReadSettings(path_, warning_), chosen);
  Write("[show]\nawake=mon-fri 06:30-08:15,17:00-23:30; sat,sun 08:00-23:59\n");
  EXPECT_EQ(ReadSettings(path_, warning_).awake, chosen.awake);
  EXPECT_EQ(warning_, "");

  Write("[show]\nshuffle=true\nawake=mon-fry 07:00-23:00\n");
  const ShowOptions read = ReadSettings(path_, warning_);
  EXPECT_TRUE(read.shuffle);
  EXPECT_EQ(read.awake, "");
  EXPECT_NE(warning_.find("unknown day 'fry'"), std::string::npos) << warning_;
  EXPECT_NE(warning_.find("always awake"), std::string::npos) << warning_;
  EXPECT_EQ(warning_.find('\n'), std::string::npos) << warning_;
}

TEST_F(SettingsFileTest, AFileThatCannotBeReadGivesTheDefaults) {
  ShowOptions shuffled;
  shuffled.shuffle = true;
  ASSERT_TRUE(WriteSettings(path_, shuffled, warning_));
  if (geteuid() != 0) {
    chmod(path_.toLocal8Bit().constData(), 0);
    EXPECT_EQ(ReadSettings(path_, warning_), ShowOptions{});
    EXPECT_NE(warning_, "");
    chmod(path_.toLocal8Bit().constData(), 0600);
  }
  // A folder where the file should be: read as nothing, and never replaced.
  const QString folder = dir_.path() + "/folder.conf";
  ASSERT_EQ(mkdir(folder.toLocal8Bit().constData(), 0700), 0);
  EXPECT_EQ(ReadSettings(folder, warning_), ShowOptions{});
  EXPECT_NE(warning_, "");
  EXPECT_FALSE(WriteSettings(folder, ShowOptions{}, warning_));
  EXPECT_NE(warning_, "");
}

TEST_F(SettingsFileTest, AFailedWriteKeepsThePreviousFile) {
  ShowOptions before;
  before.caption = true;
  ASSERT_TRUE(WriteSettings(path_, before, warning_));
  const std::string kept = Slurp(path_);
  // A disk that fills up half-way through the write (root too is bound by
  // the file size limit).
  struct rlimit limit {};
  getrlimit(RLIMIT_FSIZE, &limit);
  const struct rlimit small { 40, limit.rlim_max };
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const bool written = WriteSettings(path_, ShowOptions{}, warning_);
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(written);
  EXPECT_NE(warning_, "");
  EXPECT_EQ(Slurp(path_), kept);
  EXPECT_TRUE(ReadSettings(path_, warning_).caption);
}

TEST_F(SettingsFileTest, AWriteReplacesADamagedFileWhole) {
  QDir().mkpath(dir_.path() + "/kalivue");
  Write("[show]\nshuffle=maybe\nstray line\n");
  ShowOptions chosen;
  chosen.unattended = true;
  ASSERT_TRUE(WriteSettings(path_, chosen, warning_)) << warning_;
  EXPECT_EQ(ReadSettings(path_, warning_), chosen);
  EXPECT_EQ(warning_, "");
  EXPECT_EQ(Slurp(path_).find("maybe"), std::string::npos);
}

}  // namespace
}  // namespace kalivue
