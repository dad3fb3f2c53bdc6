// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/SoundFont.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

namespace kalivue {
namespace {

namespace fs = std::filesystem;

TEST(SoundFontTest, PrefersTheNamedFontsThenAnyFontOfTheFoldersAndSkipsDanglingLinks) {
  const fs::path folder = fs::temp_directory_path() / ("kalivue-sf2-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "sf2");
  const fs::path fonts = folder / "sf2";
  // This dangling link sorts before b.sf2, so a search that did not check the target would return
  // it.
  fs::create_symlink(folder / "nowhere.sf2", fonts / "a-default-GM.sf2");
  std::ofstream(fonts / "b.sf2") << "x";
  std::ofstream(fonts / "c.SF2") << "x";
  std::ofstream(fonts / "readme.txt") << "x";

  // The missing name is passed over, and the named c.SF2 wins although b.sf2 comes first in the
  // folder.
  EXPECT_EQ(FindSoundFont({(fonts / "missing.sf2").string(), (fonts / "c.SF2").string()}, {fonts.string()}),
            (fonts / "c.SF2").string());
  // With no named font present and the first folder absent, the search goes on to the next folder.
  EXPECT_EQ(FindSoundFont({(fonts / "missing.sf2").string()}, {(folder / "none").string(), fonts.string()}),
            (fonts / "b.sf2").string());
  EXPECT_EQ(FindSoundFont({}, {(folder / "none").string()}), "");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kalivue
