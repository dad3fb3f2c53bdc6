// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "show/ShowOrder.h"

namespace kalivue {

// The shuffled order: every picture of FL once per cycle, in a fresh random
// order each cycle, and a new cycle never begins with the picture that ended
// the last one. Positions are places in the current cycle; stepping back
// goes through the pictures as they were shown. Pictures that enter FL join
// the rest of the cycle at a random place (a step of the inside-out shuffle,
// so the rest stays uniformly shuffled); a picture that leaves FL leaves the
// cycle.
//
// A cycle can go on from a previous run: the pictures it had shown stay out
// of the current cycle as they enter FL, and come back with the next cycle.
//
// UI thread only.
class ShuffleCycle final : public ShowOrder {
 public:
  struct Listener {
    // A new cycle begins (nothing of it shown yet).
    std::function<void()> Began;
    // FL's item `index` is shown for the first time in this cycle.
    std::function<void(int index)> FirstShown;
  };

  explicit ShuffleCycle(std::uint64_t seed = std::random_device{}());
  void SetListener(Listener listener) { listener_ = std::move(listener); }

  // A cycle of FL's `count` items; with `current` (FL's index, or -1) at its
  // first position. Returns the position of `current` (or -1).
  int Begin(int count, int current);
  // Before anything of this cycle is shown: it goes on from a previous run
  // that showed FL's items `shown` (`item` gives FL's item at an index).
  void Resume(std::unordered_set<std::string> shown, const std::function<const std::string&(int index)>& item);

  int ListIndex(int position) const override;
  int PositionOf(int index) const override;
  int Peek(int position, int count) const override;
  int Advance(int position, int count, bool& newRound) override;
  int Back(int position, int count) const override;
  int First(int count) const override;
  int Last(int count) const override;
  int Inserted(int index, const std::string& item, int position, int count) override;
  int Removed(int index, int position, int count) override;
  void Shown(int position) override;

  // The cycle's pictures by FL index, in their order (-1: left FL while shown).
  const std::vector<int>& Cycle() const { return order_; }

 private:
  int AliveFrom(int position, int step) const;

  std::mt19937_64 random_;
  std::vector<int> order_;
  std::vector<int> outside_;  // FL's items shown by a previous run in this cycle
  std::unordered_set<std::string> shownBefore_;
  int reached_ = -1;  // the furthest position shown
  Listener listener_;
};

}  // namespace kalivue
