// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/PageWriter.h"

#include <utility>

#include "page/Caption.h"
#include "page/PageLines.h"

namespace kalivue {
namespace {

// Builds the page-enter line, or returns an empty string for TransitionMode::None, which Write
// takes as no line at all. A Reveal of 5 lasting 2 seconds gives
// "revealTrans(Duration=2,Transition=5)".
std::string PageEnterLine(TransitionChoice choice, int seconds) {
  using namespace pagelines;
  const std::string duration = std::to_string(seconds);
  int reveal = kRandomReveal;
  switch (choice.mode) {
    case TransitionMode::Random: break;
    case TransitionMode::Fade: return std::string(kBlendOpen).append(duration).append(kBlendClose);
    case TransitionMode::None: return {};
    case TransitionMode::Reveal:
      // Only 0 to 22 name a single reveal; a value outside that, such as -1 or 40, keeps the
      // random 23.
      if (choice.reveal >= 0 && choice.reveal < kRandomReveal) reveal = choice.reveal;
      break;
  }
  return std::string(kRevealOpen)
      .append(duration)
      .append(kRevealKind)
      .append(std::to_string(reveal))
      .append(kRevealClose);
}

// What plays on a slide and over which still; none for a picture's page.
struct ClipLine {
  // Write copies this part to lastClip_ once the page is closed. The two paths below stay raw
  // until VideoLine escapes them.
  WrittenClip written;
  std::string source;
  std::string poster;
  bool muted = true;
};

ClipLine ClipLineOf(const std::string& picturePath, const SlideMotion& motion, const ClipChoices& choices) {
  ClipLine line;
  line.muted = !choices.sound;
  switch (motion.kind) {
    case SlideMotion::Kind::None: return line;
    case SlideMotion::Kind::Clip:
      line.written.clip = true;
      line.source = picturePath;
      // A negative duration never loops. With a 5000 ms delay, a 3000 ms clip loops, while one of
      // 5000 ms plays once and so holds the pace.
      line.written.loop = motion.durationMs >= 0 && motion.durationMs < choices.delayMs;
      return line;
    case SlideMotion::Kind::LivePhoto:
    case SlideMotion::Kind::MotionPhoto:
      // Returning with written.clip still false makes Write fall back to the ordinary image line
      // for the still.
      if (choices.livePhotos != LivePhotos::Motion || motion.clip.empty()) return line;
      line.written.clip = true;
      line.written.poster = true;
      line.source = motion.clip;
      line.poster = picturePath;
      return line;
  }
  return line;
}

std::string VideoLine(const ClipLine& clip, const std::string& width, const std::string& height) {
  using namespace pagelines;
  std::string line;
  line.append(kVideoOpen).append(EscapePicturePath(clip.source));
  if (clip.written.poster) line.append(kVideoPoster).append(EscapePicturePath(clip.poster));
  // The order matters: kImageWidth starts with the quote that ends src or poster, and
  // kVideoAutoplay with the one that ends height.
  line.append(kImageWidth).append(width).append(kImageHeight).append(height).append(kVideoAutoplay);
  if (clip.muted) line.append(kVideoMuted);
  if (clip.written.loop) line.append(kVideoLoop);
  return line.append(kVideoClose);
}

}  // namespace

// The holder is kept by reference, so it must outlive the writer. Both functions are called
// unchecked for each picture, and an empty one would throw std::bad_function_call.
PageWriter::PageWriter(PictureHolder& holder, std::string pagePath, std::function<ScreenSize()> screen,
                       std::function<bool()> fullScreen)
    : holder_(holder), pagePath_(std::move(pagePath)), screen_(std::move(screen)), fullScreen_(std::move(fullScreen)) {}

void PageWriter::WritePage(const std::string& picturePath, bool withTransition) {
  Write(picturePath, withTransition, [&] { return MeasurePicture(picturePath); });
}

// Size() rethrows an error stored by the probe, so a failed look surfaces here just as a failed
// measurement does.
void PageWriter::WritePage(const std::string& picturePath, bool withTransition, const ProbedPicture& probed) {
  Write(picturePath, withTransition, [&] { return probed.Size(); });
}

void PageWriter::Write(const std::string& picturePath, bool withTransition,
                       const std::function<PictureSize()>& measure) {
  using namespace pagelines;
  try {
    const bool hasPicture = !picturePath.empty();
    Placement place;
    std::string caption;
    ClipLine clip;
    // Measured before the file is opened: a picture that fails leaves the
    // previous page on disk as it was.
    if (hasPicture) {
      const PictureSize size = measure();
      clip = ClipLineOf(picturePath, size.motion, clipChoices_ ? clipChoices_() : ClipChoices{});
      holder_.Take(size);
      const ScreenSize screen = screen_();
      // The size is read back from the holder, not from `size`, because the holder keeps the last
      // known one for an empty picture. A 3000 x 2000 picture on a 1920 x 1080 screen becomes 1620
      // x 1080 at left 150, top 0.
      place = FitPicture(holder_.Width(), holder_.Height(), screen.width, screen.height, fullScreen_());
      if (caption_) caption = caption_(picturePath, holder_.Taken());
    }
    const std::string enter =
        hasPicture && withTransition ? PageEnterLine(transition_, transitionTime_) : std::string();

    // From here the previous page is being replaced, so the calls that can fail on the picture
    // come earlier.
    pageFile_.Create(pagePath_);
    for (std::string_view line : kHead) pageFile_.WriteLine(line);
    if (!enter.empty()) pageFile_.WriteLine(enter);
    for (std::string_view line : kScript) pageFile_.WriteLine(line);
    if (hasPicture) {
      const std::string width = std::to_string(place.width);
      const std::string height = std::to_string(place.height);
      std::string layer;
      layer.append(kLayerOpen).append(width).append(kLayerHeight).append(height);
      layer.append(kLayerLeft).append(std::to_string(place.left));
      layer.append(kLayerTop).append(std::to_string(place.top)).append(kLayerClose);
      pageFile_.WriteLine(layer);
      if (clip.written.clip) {
        pageFile_.WriteLine(VideoLine(clip, width, height));
      } else {
        std::string image;
        image.append(kImageOpen).append(EscapePicturePath(picturePath));
        image.append(kImageWidth).append(width).append(kImageHeight).append(height).append(kImageClose);
        pageFile_.WriteLine(image);
      }
      if (!caption.empty()) {
        pageFile_.WriteLine(std::string(kCaptionOpen).append(EscapeCaption(caption)).append(kCaptionClose));
      }
    }
    for (std::string_view line : kTail) pageFile_.WriteLine(line);
    pageFile_.Close();
    // Set only after Close, which flushes the buffered lines and can still throw; a failed page
    // leaves both values describing the previous one.
    lastClip_ = clip.written;
    lastPicture_ = picturePath;
  } catch (...) {
    // Drops the lines still buffered and does nothing to a file that was never opened; the rethrow
    // keeps the exception's own type.
    pageFile_.CloseQuietly();
    throw;
  }
}

// Works out the place without handing the size to the holder, so prefetching leaves the current
// slide's state alone. One bad dimension replaces both: 0 x 600 uses the holder's whole size.
Placement PageWriter::Fit(PictureSize size) const {
  // As the holder would: an empty picture is shown at the last known size.
  if (size.width <= 0 || size.height <= 0) size = {holder_.Width(), holder_.Height()};
  const ScreenSize screen = screen_();
  return FitPicture(size.width, size.height, screen.width, screen.height, fullScreen_());
}

}  // namespace kalivue
