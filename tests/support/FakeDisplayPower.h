// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "screen/DisplayPower.h"

namespace kalivue::testing {

// A display whose power the show asks for: the asks are recorded, in order,
// in a list the test keeps after handing the display over.
class FakeDisplayPower final : public DisplayPower {
 public:
  explicit FakeDisplayPower(std::shared_ptr<std::vector<bool>> asked) : asked_(std::move(asked)) {}
  const char* Name() const override { return "fake"; }
  void SetDisplayOn(bool on) override { asked_->push_back(on); }

 private:
  std::shared_ptr<std::vector<bool>> asked_;
};

}  // namespace kalivue::testing
