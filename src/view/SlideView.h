// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kalivue {

// What the sequencer asks of the page view WB. The page view implements it;
// tests put a recorder in its place.
class SlideView {
 public:
  virtual ~SlideView() = default;
  // Shows the page at `pagePath`. Returns at once; the picture is decoded
  // off the UI thread. Throws std::runtime_error when the page cannot be read.
  virtual void Navigate(const std::string& pagePath) = 0;
  // Cancels any loading in progress.
  virtual void Stop() = 0;
  // The picture that comes next and the size it will be shown at, so that it
  // can be decoded ahead.
  virtual void Prefetch(const std::string& picturePath, int width, int height) = 0;
};

}  // namespace kalivue
