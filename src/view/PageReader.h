// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include <QSize>

#include "base/ScreenShape.h"
#include "page/SlidePage.h"
#include "view/DecodeCache.h"

namespace kalivue {

// Reads the slide page and says what its picture is to be decoded as: the
// size in device pixels on the show's screen (never more than a decode can
// afford), and the blurred backdrop's size when the fill asks for one.
// Everything here runs on the UI thread.
class PageReader {
 public:
  // The show's screen, as whoever knows it tells; until then the fallback.
  void SetScreen(const ScreenShape& screen) { screen_ = screen; }
  const ScreenShape& Screen() const { return screen_; }
  // Pictures read from now on come with their blurred backdrop (true).
  void SetBlurFill(bool on) { blurFill_ = on; }

  // Reads and parses the page at `path`. Throws std::runtime_error with the
  // system's text when it cannot be read.
  static SlidePage Read(const std::string& path);

  // What the page's picture is decoded as; none for a page without one. A
  // clip's page: its clip, and its poster or else the clip's first frame.
  std::optional<DecodeKey> KeyFor(const SlidePage& page) const;
  // The picture at `path`, `width` x `height` logical pixels on the page; a
  // clip when its extension names one.
  DecodeKey KeyFor(const std::string& path, int width, int height) const;

  // `width` x `height` logical pixels in device pixels, shrunk to what a
  // decode can afford.
  QSize DeviceSize(int width, int height) const;
  // `logical` in whole device pixels, covering it.
  QSize Covering(QSize logical) const;

 private:
  QSize BackdropSize(int width, int height) const;

  ScreenShape screen_;
  bool blurFill_ = false;
};

}  // namespace kalivue
