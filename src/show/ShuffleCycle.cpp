// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/ShuffleCycle.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace kalivue {

ShuffleCycle::ShuffleCycle(std::uint64_t seed) : random_(seed) {}

int ShuffleCycle::Begin(int count, int current) {
  const int last = current;
  order_.resize(static_cast<size_t>(std::max(count, 0)));
  std::iota(order_.begin(), order_.end(), 0);
  std::shuffle(order_.begin(), order_.end(), random_);
  outside_.clear();
  shownBefore_.clear();
  reached_ = -1;
  if (listener_.Began) listener_.Began();
  if (current < 0 || current >= count) return -1;
  std::swap(*std::find(order_.begin(), order_.end(), last), order_.front());
  return 0;
}

void ShuffleCycle::Resume(std::unordered_set<std::string> shown,
                          const std::function<const std::string&(int index)>& item) {
  shownBefore_ = std::move(shown);
  const auto before = [&](int index) { return shownBefore_.count(item(index)) > 0; };
  std::copy_if(order_.begin(), order_.end(), std::back_inserter(outside_), before);
  order_.erase(std::remove_if(order_.begin(), order_.end(), before), order_.end());
}

int ShuffleCycle::ListIndex(int position) const {
  return position >= 0 && position < static_cast<int>(order_.size()) ? order_[static_cast<size_t>(position)] : -1;
}

int ShuffleCycle::PositionOf(int index) const {
  const auto found = std::find(order_.begin(), order_.end(), index);
  return found == order_.end() ? -1 : static_cast<int>(found - order_.begin());
}

// The first position from `position` on, going by `step`, whose picture is
// still in FL; -1 past either end.
int ShuffleCycle::AliveFrom(int position, int step) const {
  while (position >= 0 && position < static_cast<int>(order_.size()) && order_[static_cast<size_t>(position)] < 0)
    position += step;
  return position >= 0 && position < static_cast<int>(order_.size()) ? position : -1;
}

int ShuffleCycle::Peek(int position, int) const { return AliveFrom(position + 1, 1); }

int ShuffleCycle::Advance(int position, int count, bool& newRound) {
  const int next = Peek(position, count);
  newRound = next < 0;
  if (!newRound) return next;
  const int ending = ListIndex(position);
  Begin(count, -1);
  // The new cycle must not begin with the picture just shown: swapping it
  // with a random other place keeps every other order equally likely.
  if (order_.size() > 1 && order_.front() == ending) {
    std::uniform_int_distribution<size_t> other(1, order_.size() - 1);
    std::swap(order_.front(), order_[other(random_)]);
  }
  return order_.empty() ? -1 : 0;
}

int ShuffleCycle::Back(int position, int count) const {
  const int back = AliveFrom(position - 1, -1);
  return back >= 0 ? back : Last(count);
}

int ShuffleCycle::First(int) const { return AliveFrom(0, 1); }

int ShuffleCycle::Last(int) const { return AliveFrom(static_cast<int>(order_.size()) - 1, -1); }

int ShuffleCycle::Inserted(int index, const std::string& item, int position, int count) {
  // An item added at the end (the folder's first listing) moves no other.
  if (index < count - 1) {
    for (int& entry : order_)
      if (entry >= index) ++entry;
    for (int& entry : outside_)
      if (entry >= index) ++entry;
  }
  if (shownBefore_.count(item)) {
    outside_.push_back(index);
    return position;
  }
  // A random place among the pictures still to come, the end included: past
  // the furthest one shown, since after a step back the pictures between
  // are shown again as they were, and one swapped out of them would come twice.
  std::uniform_int_distribution<int> place(std::max(position, reached_) + 1, static_cast<int>(order_.size()));
  const auto at = static_cast<size_t>(place(random_));
  if (at == order_.size()) {
    order_.push_back(index);
  } else {
    order_.push_back(order_[at]);
    order_[at] = index;
  }
  return position;
}

int ShuffleCycle::Removed(int index, int position, int) {
  outside_.erase(std::remove(outside_.begin(), outside_.end(), index), outside_.end());
  const int at = PositionOf(index);
  for (int& entry : order_)
    if (entry > index) --entry;
  for (int& entry : outside_)
    if (entry > index) --entry;
  if (at < 0) return position;
  if (at == position) {
    // Kept as a gap until the show moves off it, so the steps from here go
    // on as they would have.
    order_[static_cast<size_t>(at)] = -1;
    return position;
  }
  order_.erase(order_.begin() + at);
  if (at <= reached_) --reached_;
  return at < position ? position - 1 : position;
}

void ShuffleCycle::Shown(int position) {
  if (position <= reached_) return;
  reached_ = position;
  const int index = ListIndex(position);
  if (index >= 0 && listener_.FirstShown) listener_.FirstShown(index);
}

}  // namespace kalivue
