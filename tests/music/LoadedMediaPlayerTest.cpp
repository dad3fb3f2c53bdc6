// SPDX-License-Identifier: GPL-3.0-or-later
// The show's player: its engine made on the first Open only, the file name
// handed over then, the end of a play passed on; without the module beside
// the program (as for this test), a silent engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "FakePlayer.h"
#include "music/LoadedMediaPlayer.h"

namespace kalivue {
namespace {

TEST(LoadedMediaPlayer, MakesItsEngineOnTheFirstOpenAndPassesTheEndOn) {
  FakePlayer* engine = nullptr;
  int made = 0;
  LoadedMediaPlayer player([&] {
    ++made;
    auto fake = std::make_unique<FakePlayer>();
    engine = fake.get();
    return fake;
  });
  player.SetFileName("track.wav");
  EXPECT_THROW(player.Play(), NoTrackOpenError);
  EXPECT_FALSE(player.IsOpen());
  EXPECT_EQ(made, 0);

  player.Open();
  ASSERT_EQ(made, 1);
  EXPECT_EQ(engine->fileName, "track.wav");
  EXPECT_TRUE(player.IsOpen());
  player.Play();
  EXPECT_EQ(engine->calls.back(), "Play");

  int ends = 0;
  player.OnNotify = [&] { ++ends; };
  engine->OnNotify();
  EXPECT_EQ(ends, 1);
  player.Open();
  EXPECT_EQ(made, 1);
}

TEST(LoadedMediaPlayer, WithoutTheModuleATrackOpensSilentlyAndAMissingOneFails) {
  const std::string track = ::testing::TempDir() + "kalivue-silent.wav";
  std::ofstream(track) << "RIFF";
  LoadedMediaPlayer player;
  player.SetFileName(track);
  player.Open();
  EXPECT_TRUE(player.IsOpen());
  player.Play();
  player.Pause();
  player.Rewind();
  player.Stop();
  std::remove(track.c_str());

  LoadedMediaPlayer missing;
  missing.SetFileName(track);
  EXPECT_THROW(missing.Open(), MediaError);
  EXPECT_THROW(missing.Play(), NoTrackOpenError);
}

}  // namespace
}  // namespace kalivue
