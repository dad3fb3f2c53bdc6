// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/Music.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

#include "FakePlayer.h"
#include "base/ErrorReport.h"

namespace kalivue {
namespace {

using Calls = std::vector<std::string>;

class MusicTest : public ::testing::Test {
 protected:
  MusicTest() {
    // The menu item's design: visible, not checked.
    item.setCheckable(true);
    music.SetAmbiancesonore1(&item);
    music.SetBmusEnabler([this](bool enabled) { bmus.setEnabled(enabled); });
  }

  struct {
    bool MusicOn = false;
    bool MusicAvailable = true;  // the show screen's creation
  } state;
  FakePlayer player;
  Music music{state.MusicOn, state.MusicAvailable, player};
  QAction item{QStringLiteral("&Ambiance sonore")};
  QPushButton bmus;
};

TEST_F(MusicTest, WithoutSoundFileMusicIsOffForTheRunAndThePlayerIsNeverTouched) {
  music.SetUpMusic({});
  EXPECT_FALSE(item.isVisible());
  EXPECT_FALSE(bmus.isEnabled());
  EXPECT_FALSE(state.MusicAvailable);
  EXPECT_FALSE(state.MusicOn);

  music.ToggleMusic();
  music.MPNotify();
  music.StopMusic();
  EXPECT_FALSE(state.MusicOn);
  EXPECT_FALSE(item.isChecked());
  EXPECT_TRUE(player.calls.empty());
}

TEST_F(MusicTest, SetUpOpensAndPlaysTheFirstSoundFile) {
  bmus.setEnabled(false);
  music.SetUpMusic({"a.mid", "b.wav"});
  EXPECT_EQ(player.calls, (Calls{"FileName=a.mid", "Open", "Play"}));
  EXPECT_TRUE(item.isVisible());
  EXPECT_TRUE(item.isChecked());
  EXPECT_TRUE(bmus.isEnabled());
  EXPECT_TRUE(state.MusicAvailable);
  EXPECT_TRUE(state.MusicOn);
}

TEST_F(MusicTest, MusicRememberedOffOpensTheTrackSilentUntilToggledOn) {
  music.SetUpMusic({"a.wav"}, false);
  EXPECT_EQ(player.calls, (Calls{"FileName=a.wav", "Open"}));
  EXPECT_TRUE(item.isVisible());
  EXPECT_FALSE(item.isChecked());
  EXPECT_TRUE(bmus.isEnabled());
  EXPECT_FALSE(state.MusicOn);
  music.ToggleMusic();
  EXPECT_TRUE(state.MusicOn);
  EXPECT_TRUE(item.isChecked());
  EXPECT_EQ(player.calls.back(), "Play");
}

TEST_F(MusicTest, TogglingFlipsMusicOnAndTheMarkTogetherAndResumesThroughPlay) {
  music.SetUpMusic({"a.wav"});
  player.calls.clear();
  for (bool expectedOn : {false, true, false, true}) {
    music.ToggleMusic();
    EXPECT_EQ(state.MusicOn, expectedOn);
    EXPECT_EQ(item.isChecked(), expectedOn);
  }
  EXPECT_EQ(player.calls, (Calls{"Pause", "Play", "Pause", "Play"}));
}

// A clip that sounds pauses the track and lets it go on where it was; the
// user's choice and its mark stay as they are, and a toggle meanwhile takes
// effect as the clip falls silent.
TEST_F(MusicTest, AClipsSoundPausesTheTrackWithoutChangingTheChoice) {
  music.SetUpMusic({"a.wav"});
  player.calls.clear();
  music.Hush(true);
  music.Hush(true);
  EXPECT_TRUE(state.MusicOn);
  EXPECT_TRUE(item.isChecked());
  music.Hush(false);
  music.Hush(false);
  EXPECT_EQ(player.calls, (Calls{"Pause", "Play"}));

  // Off by the user meanwhile: silent after the clip too.
  player.calls.clear();
  music.Hush(true);
  music.ToggleMusic();
  music.Hush(false);
  EXPECT_FALSE(state.MusicOn);
  EXPECT_FALSE(item.isChecked());
  EXPECT_EQ(player.calls, (Calls{"Pause", "Pause"}));
  // On by the user meanwhile, and the track's end: it plays once the clip is silent.
  player.calls.clear();
  music.Hush(true);
  music.ToggleMusic();
  player.OnNotify();
  EXPECT_EQ(player.calls, (Calls{"Rewind"}));
  music.Hush(false);
  EXPECT_EQ(player.calls, (Calls{"Rewind", "Play"}));
  EXPECT_TRUE(item.isChecked());
}

// The frame's sleep pauses the track as a clip does, on its own account: a
// clip falling silent at night leaves it paused, and the morning takes it
// on where it was; set up at night, it waits for the morning.
TEST_F(MusicTest, TheFramesSleepPausesTheTrackApartFromTheClips) {
  music.SetUpMusic({"a.wav"});
  player.calls.clear();
  music.Hush(true);
  music.Rest(true);
  music.Hush(false);
  EXPECT_EQ(player.calls, (Calls{"Pause"}));
  music.Rest(false);
  EXPECT_EQ(player.calls, (Calls{"Pause", "Play"}));
  EXPECT_TRUE(state.MusicOn);

  player.calls.clear();
  music.Rest(true);
  music.SetUpMusic({"a.wav"});
  EXPECT_EQ(std::count(player.calls.begin(), player.calls.end(), "Play"), 0);
  music.Rest(false);
  EXPECT_EQ(player.calls.back(), "Play");
}

// Without music, or before it is set up, a clip's sound touches nothing.
TEST_F(MusicTest, AClipsSoundWithoutMusicTouchesNothing) {
  music.Hush(true);
  music.Hush(false);
  music.SetUpMusic({});
  music.Hush(true);
  music.Hush(false);
  EXPECT_TRUE(player.calls.empty());
}

TEST_F(MusicTest, TheMarkFlipsFromItsOwnState) {
  music.SetUpMusic({"a.wav"});
  item.setChecked(false);  // Qt may have toggled a checkable item on its own click
  music.ToggleMusic();
  EXPECT_FALSE(state.MusicOn);
  EXPECT_TRUE(item.isChecked());
}

TEST_F(MusicTest, TheEndOfTheTrackRestartsItOnlyWhileTheMusicIsOn) {
  music.SetUpMusic({"a.wav"});
  player.calls.clear();
  player.OnNotify();
  EXPECT_EQ(player.calls, (Calls{"Rewind", "Play"}));

  music.ToggleMusic();  // paused by the user
  player.calls.clear();
  player.OnNotify();
  player.OnNotify();
  EXPECT_TRUE(player.calls.empty());
}

TEST_F(MusicTest, AFailingRestartAtTheEndOfTheTrackIsReportedThereAndGoesNoFurther) {
  std::vector<QString> shown;
  SetErrorReporter([&](const QString& text) { shown.push_back(text); });
  music.SetUpMusic({"a.wav"});
  player.open = false;  // the engine lost its track
  EXPECT_NO_THROW(player.OnNotify());
  SetErrorReporter({});
  EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("Aucun périphérique MCI ouvert.")});
}

TEST_F(MusicTest, StopMusicStopsAnOpenTrackAndKeepsMusicOn) {
  music.SetUpMusic({"a.wav"});
  player.calls.clear();
  music.StopMusic();
  EXPECT_EQ(player.calls, (Calls{"Stop"}));
  EXPECT_TRUE(state.MusicOn);

  music.ToggleMusic();
  player.calls.clear();
  music.StopMusic();
  EXPECT_EQ(player.calls, (Calls{"Stop"}));
  EXPECT_FALSE(state.MusicOn);
}

TEST_F(MusicTest, ATrackThatCannotOpenLeavesTheMusicMarkedOnAndTogglesFail) {
  player.openError = "Unrecognized audio format";
  try {
    music.SetUpMusic({"broken.wav"});
    FAIL() << "the open failure must reach the caller";
  } catch (const MediaError& error) {
    EXPECT_STREQ(error.what(), "Unrecognized audio format");
  }
  EXPECT_TRUE(state.MusicAvailable);
  EXPECT_TRUE(state.MusicOn);
  EXPECT_TRUE(item.isVisible());
  EXPECT_TRUE(item.isChecked());
  EXPECT_TRUE(bmus.isEnabled());
  EXPECT_EQ(player.calls, (Calls{"FileName=broken.wav", "Open"}));

  for (bool expectedOn : {false, true}) {
    try {
      music.ToggleMusic();
      FAIL() << "a toggle without a track must fail";
    } catch (const NoTrackOpenError& error) {
      EXPECT_STREQ(error.what(), "Aucun périphérique MCI ouvert");
    }
    EXPECT_EQ(state.MusicOn, expectedOn);
    EXPECT_EQ(item.isChecked(), expectedOn);
  }
  player.calls.clear();
  EXPECT_NO_THROW(music.StopMusic());
  EXPECT_TRUE(player.calls.empty());
}

}  // namespace
}  // namespace kalivue
