// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kalivue {

// The order in which the show steps through FL, by show position: the
// sequencer's CurrentIndex is a position in it. In the list's own order a
// position is FL's index.
//
// UI thread only.
class ShowOrder {
 public:
  virtual ~ShowOrder() = default;

  // FL's index of the picture at `position`; -1 when that picture has left
  // FL since it was shown.
  virtual int ListIndex(int position) const = 0;
  // The position of FL's item `index` (-1: none).
  virtual int PositionOf(int index) const = 0;

  // The position after `position` (-1: before the first), wrapping after the
  // last. `newRound` says whether the step wraps. A shuffle draws its next
  // cycle when it wraps, so only Advance may wrap it; Peek then says -1.
  virtual int Peek(int position, int count) const = 0;
  virtual int Advance(int position, int count, bool& newRound) = 0;
  virtual int Back(int position, int count) const = 0;
  virtual int First(int count) const = 0;
  virtual int Last(int count) const = 0;

  // FL changed under the show (an edit already applied to FL, which now
  // holds `count` items): the position of the picture at `position` after
  // the change. A picture that left FL while shown leaves the show at a
  // place from which the next step goes on where it would have.
  virtual int Inserted(int index, const std::string& item, int position, int count) = 0;
  virtual int Removed(int index, int position, int count) = 0;

  // The picture at `position` was shown.
  virtual void Shown(int position) { (void)position; }
};

// FL's own order: positions are FL's indices, and the show wraps from the
// last to the first.
class ListOrder final : public ShowOrder {
 public:
  int ListIndex(int position) const override { return position; }
  int PositionOf(int index) const override { return index; }
  int Peek(int position, int count) const override { return position + 1 >= count ? 0 : position + 1; }
  int Advance(int position, int count, bool& newRound) override {
    newRound = position >= 0 && position + 1 >= count;
    return Peek(position, count);
  }
  int Back(int position, int count) const override { return position - 1 < 0 ? count - 1 : position - 1; }
  int First(int) const override { return 0; }
  int Last(int count) const override { return count - 1; }
  int Inserted(int index, const std::string&, int position, int) override {
    return position >= index ? position + 1 : position;
  }
  int Removed(int index, int position, int count) override {
    if (position < index) return position;
    if (position > index) return position - 1;
    // The one after the removed picture is now at `index`; stepping from
    // the one before (the last, when it was the first) reaches it.
    return index > 0 ? index - 1 : (count > 0 ? count - 1 : 0);
  }
};

}  // namespace kalivue
