// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/ShuffleCycle.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "show/CycleJournal.h"

namespace kalivue {
namespace {

// The pictures of one cycle as the show steps through them from `position`.
std::vector<int> OneCycle(ShuffleCycle& cycle, int count, int& position) {
  std::vector<int> shown;
  bool newRound = false;
  do {
    position = cycle.Advance(position, count, newRound);
    shown.push_back(cycle.ListIndex(position));
    cycle.Shown(position);
  } while (position != cycle.Last(count));
  return shown;
}

TEST(ShuffleCycle, EveryPictureOncePerCycleAndNoRepeatAtTheSeam) {
  for (const int count : {1, 2, 3, 50}) {
    SCOPED_TRACE(count);
    ShuffleCycle cycle(count);
    cycle.Begin(count, -1);
    int position = -1;
    int previous = -1;
    std::map<int, int> firsts;
    for (int round = 0; round < 300; ++round) {
      std::vector<int> shown = OneCycle(cycle, count, position);
      if (previous >= 0 && count > 1) {
        EXPECT_NE(shown.front(), previous) << "round " << round;
      }
      ++firsts[shown.front()];
      previous = shown.back();
      std::sort(shown.begin(), shown.end());
      std::vector<int> all(static_cast<size_t>(count));
      std::iota(all.begin(), all.end(), 0);
      ASSERT_EQ(shown, all) << "round " << round;
    }
    // Fresh orders: every picture begins some cycle (two pictures can only
    // alternate).
    if (count == 3) {
      EXPECT_EQ(static_cast<int>(firsts.size()), count);
    }
  }
}

TEST(ShuffleCycle, BackGoesThroughThePicturesAsShown) {
  ShuffleCycle cycle(7);
  cycle.Begin(10, -1);
  int position = -1;
  bool newRound = false;
  std::vector<int> shown;
  for (int step = 0; step < 5; ++step) {
    position = cycle.Advance(position, 10, newRound);
    shown.push_back(cycle.ListIndex(position));
  }
  for (int step = 3; step >= 0; --step) {
    position = cycle.Back(position, 10);
    EXPECT_EQ(cycle.ListIndex(position), shown[static_cast<size_t>(step)]);
  }
  EXPECT_EQ(cycle.First(10), 0);
  EXPECT_EQ(cycle.Last(10), 9);
}

// Pictures that enter FL mid-cycle come later in the same cycle, once;
// those that leave never come; the picture shown stays the one shown.
TEST(ShuffleCycle, PicturesEnteringAndLeavingMidCycle) {
  ShuffleCycle cycle(3);
  std::vector<std::string> fl = {"a", "c", "e", "g"};
  cycle.Begin(4, -1);
  int position = -1;
  bool newRound = false;
  position = cycle.Advance(position, 4, newRound);
  position = cycle.Advance(position, 4, newRound);
  const std::string current = fl[static_cast<size_t>(cycle.ListIndex(position))];
  std::vector<std::string> seen = {fl[static_cast<size_t>(cycle.ListIndex(0))], current};

  auto insert = [&](int index, const std::string& name) {
    fl.insert(fl.begin() + index, name);
    position = cycle.Inserted(index, name, position, static_cast<int>(fl.size()));
  };
  auto remove = [&](const std::string& name) {
    const int index = static_cast<int>(std::find(fl.begin(), fl.end(), name) - fl.begin());
    fl.erase(fl.begin() + index);
    position = cycle.Removed(index, position, static_cast<int>(fl.size()));
  };
  insert(0, "0");
  insert(2, "b");
  const std::string gone = current == "g" ? "e" : "g";
  remove(gone);
  EXPECT_EQ(fl[static_cast<size_t>(cycle.ListIndex(position))], current);
  // The picture shown leaves too: the next step goes on from its place.
  remove(current);
  while ((position = cycle.Advance(position, static_cast<int>(fl.size()), newRound)), !newRound)
    seen.push_back(fl[static_cast<size_t>(cycle.ListIndex(position))]);
  std::vector<std::string> expected = {"0", "a", "b", "c", "e", "g"};
  expected.erase(std::find(expected.begin(), expected.end(), gone));
  std::sort(seen.begin(), seen.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
}

// After a step back the show goes forward through what it had shown: a
// picture entering then joins what is still to come, and displaces none of
// the pictures already shown.
TEST(ShuffleCycle, PictureEnteringAfterAStepBackComesOnceAfterThoseShown) {
  for (std::uint64_t seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    ShuffleCycle cycle(seed);
    cycle.Begin(6, -1);
    int position = -1;
    bool newRound = false;
    std::vector<int> shown;
    for (int step = 0; step < 4; ++step) {
      position = cycle.Advance(position, 6, newRound);
      cycle.Shown(position);
      shown.push_back(cycle.ListIndex(position));
    }
    position = cycle.Back(cycle.Back(position, 6), 6);
    position = cycle.Inserted(6, "new", position, 7);
    std::vector<int> cycleOrder(cycle.Cycle().begin(), cycle.Cycle().begin() + 4);
    EXPECT_EQ(cycleOrder, shown);
    std::vector<int> all = cycle.Cycle();
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  }
}

// Restarted, the show goes on with the pictures its cycle has not shown:
// they are listed again one by one as the folder is read.
TEST(ShuffleCycle, ResumedFromItsJournal) {
  testing::TempDir state;
  const std::vector<std::string> fl = {"a.jpg", "b\n%.jpg", "c.jpg", "d.jpg", "e.jpg"};
  std::vector<std::string> firstRun;
  {
    CycleJournal journal(state.path() + "/sub/shuffle", "/photos/");
    ShuffleCycle cycle(11);
    cycle.SetListener({[&] { journal.Begin(); }, [&](int index) { journal.Append(fl[static_cast<size_t>(index)]); }});
    cycle.Begin(5, -1);
    int position = -1;
    bool newRound = false;
    for (int step = 0; step < 3; ++step) {
      position = cycle.Advance(position, 5, newRound);
      cycle.Shown(position);
      firstRun.push_back(fl[static_cast<size_t>(cycle.ListIndex(position))]);
    }
  }
  // A line cut short by a power cut counts for nothing.
  std::ofstream(state.path() + "/sub/shuffle", std::ios::app) << "e.j";

  EXPECT_TRUE(CycleJournal(state.path() + "/sub/shuffle", "/other/").Read().empty());
  CycleJournal journal(state.path() + "/sub/shuffle", "/photos/");
  const auto shown = journal.Read();
  EXPECT_EQ(shown, std::unordered_set<std::string>(firstRun.begin(), firstRun.end()));
  ShuffleCycle cycle(12);
  cycle.Begin(0, -1);
  cycle.Resume(shown, [&](int index) -> const std::string& { return fl[static_cast<size_t>(index)]; });
  int position = -1;
  for (int index = 0; index < 5; ++index)
    position = cycle.Inserted(index, fl[static_cast<size_t>(index)], position, index + 1);
  bool newRound = false;
  std::vector<std::string> secondRun;
  while ((position = cycle.Advance(position, 5, newRound)), !newRound)
    secondRun.push_back(fl[static_cast<size_t>(cycle.ListIndex(position))]);
  secondRun.insert(secondRun.end(), firstRun.begin(), firstRun.end());
  std::sort(secondRun.begin(), secondRun.end());
  EXPECT_EQ(secondRun, (std::vector<std::string>{"a.jpg", "b\n%.jpg", "c.jpg", "d.jpg", "e.jpg"}));
  // The next cycle holds them all again.
  EXPECT_EQ(cycle.Cycle().size(), 5u);
}

// A line cut short by a power cut costs that picture only: the next one
// shown after the restart is written on a line of its own.
TEST(CycleJournal, PictureAfterALineCutShortIsKept) {
  testing::TempDir state;
  const std::string path = state.path() + "/shuffle";
  CycleJournal journal(path, "/photos/");
  journal.Begin();
  journal.Append("a.jpg");
  std::ofstream(path, std::ios::app) << "b.j";
  journal.Append("c.jpg");
  EXPECT_EQ(journal.Read(), (std::unordered_set<std::string>{"a.jpg", "c.jpg"}));
}

// A line written by hand keeps a "%" that starts none of the journal's
// escapes.
TEST(CycleJournal, APercentSignWrittenByHandIsKept) {
  testing::TempDir state;
  const std::string path = state.path() + "/shuffle";
  CycleJournal journal(path, "/photos/");
  journal.Begin();
  std::ofstream(path, std::ios::app) << "50%off.jpg\n";
  EXPECT_EQ(journal.Read(), (std::unordered_set<std::string>{"50%off.jpg"}));
}

}  // namespace
}  // namespace kalivue
