// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "FakePlayer.h"
#include "music/Music.h"
#include "show/FileList.h"

namespace kalivue {
namespace {

TEST(TrackChoiceTest, TheTrackIsTheFirstSoundFileInTheListsOrder) {
  struct Case {
    std::vector<std::string> files;
    std::string track;
  };
  // In plain byte order "B.WAV" would precede "a.wav" and "Zed.MID" would precede "song.wav", so
  // these cases require an order that ignores case; photo.jpg matches neither pattern.
  const std::vector<Case> cases = {
      {{"b.wav", "a.mid"}, "a.mid"}, {{"B.WAV", "a.wav"}, "a.wav"}, {{"photo.jpg", "Zed.MID", "song.wav"}, "song.wav"}};
  for (const Case& c : cases) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kalivue-music-order-" + std::to_string(::getpid()));
    // The cases share one folder name, so it is emptied first lest a file of an earlier case be
    // chosen.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    for (const std::string& name : c.files) std::ofstream(folder / name) << "x";

    FileList soundFiles("*.wav;*.mid", folder.string());
    FakePlayer fresh;
    bool musicOn = false;
    bool musicAvailable = true;
    Music freshMusic(musicOn, musicAvailable, fresh);
    // FakePlayer merely records the name, so the files need no real sound in them.
    freshMusic.SetUpMusic(soundFiles.Items());
    EXPECT_EQ(fresh.FileName(), c.track);
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
}  // namespace kalivue
