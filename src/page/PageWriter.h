// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include "base/ShowOptions.h"
#include "page/Fitting.h"
#include "page/PageFile.h"
#include "page/PictureProbe.h"
#include "pictures/PictureHolder.h"

namespace kalivue {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

// What a clip's page depends on, asked for at every page.
struct ClipChoices {
  int delayMs = 0;  // the automatic show's delay: a clip known to be shorter loops for it
  bool sound = false;
  LivePhotos livePhotos = LivePhotos::Still;
};

// What moves on the page written last.
struct WrittenClip {
  bool clip = false;    // a video line in place of the picture's
  bool loop = false;    // it plays again until the slide's delay is over
  bool poster = false;  // a Live Photo's or Motion Photo's clip, played once over its still
  // The slide lasts as long as the clip plays, not the delay.
  bool HoldsThePace() const { return clip && !loop && !poster; }
};

// Writes the slide page. The screen size and the full-screen mark are asked
// for at every page, as the show may change them between slides. The page
// file is open only while WritePage runs: nobody else closes it. UI thread
// only.
class PageWriter {
 public:
  PageWriter(PictureHolder& holder, std::string pagePath, std::function<ScreenSize()> screen,
             std::function<bool()> fullScreen);

  // An empty picturePath writes the black page. Throws std::runtime_error
  // (PictureError or PageFileError) with the user's message; the page file
  // is closed on every way out.
  void WritePage(const std::string& picturePath, bool withTransition);
  // The same for a picture looked at already: its file is not touched.
  void WritePage(const std::string& picturePath, bool withTransition, const ProbedPicture& probed);

  // How automatic changes come in: the page-enter line of a page written
  // with its transition (none for TransitionMode::None).
  void SetTransition(TransitionChoice choice) { transition_ = choice; }
  // How long it lasts, in seconds, from the next page on.
  void SetTransitionTime(int seconds) { transitionTime_ = seconds; }
  // The caption of each picture from its path and the day it was taken
  // (UTF-8; empty for none); no function, no caption line.
  using CaptionMaker = std::function<std::string(const std::string& picturePath, DateTaken taken)>;
  void SetCaption(CaptionMaker caption) { caption_ = std::move(caption); }
  // The choices a clip's page follows; none: clips muted, no loop, Live
  // Photos as their still.
  void SetClipChoices(std::function<ClipChoices()> choices) { clipChoices_ = std::move(choices); }
  const WrittenClip& LastClip() const { return lastClip_; }
  // The picture of the last page written (empty for the black page): the
  // holder has its size and day.
  const std::string& LastPicture() const { return lastPicture_; }

  // Where a picture of `size` would stand if it were the next slide; for
  // prefetching.
  Placement Fit(PictureSize size) const;

  const std::string& PagePath() const { return pagePath_; }
  bool PageOpen() const { return pageFile_.IsOpen(); }

 private:
  void Write(const std::string& picturePath, bool withTransition, const std::function<PictureSize()>& measure);

  PageFile pageFile_;
  PictureHolder& holder_;
  std::string pagePath_;
  std::function<ScreenSize()> screen_;
  std::function<bool()> fullScreen_;
  TransitionChoice transition_;
  int transitionTime_ = kDefaultTransitionTime;
  CaptionMaker caption_;
  std::function<ClipChoices()> clipChoices_;
  WrittenClip lastClip_;
  std::string lastPicture_;
};

}  // namespace kalivue
