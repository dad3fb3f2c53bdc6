// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ShowOptions.h"

#include <charconv>

#include "base/Reveals.h"

namespace kalivue {

bool ParseTransition(const std::string& text, TransitionChoice& choice) {
  if (text == "random") {
    choice = {};
  } else if (text == "fade") {
    choice = {TransitionMode::Fade, 0};
  } else if (text == "none") {
    choice = {TransitionMode::None, 0};
  } else {
    int number = -1;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end || number < 0 || number >= kRevealCount) return false;
    choice = {TransitionMode::Reveal, number};
  }
  return true;
}

std::string TransitionText(TransitionChoice choice) {
  switch (choice.mode) {
    case TransitionMode::Random: return "random";
    case TransitionMode::Fade: return "fade";
    case TransitionMode::None: return "none";
    case TransitionMode::Reveal: return std::to_string(choice.reveal);
  }
  return "random";
}

bool ParseFill(const std::string& text, BackgroundFill& fill) {
  if (text == "black") fill = BackgroundFill::Black;
  else if (text == "blur") fill = BackgroundFill::Blur;
  else return false;
  return true;
}

std::string FillText(BackgroundFill fill) { return fill == BackgroundFill::Blur ? "blur" : "black"; }

bool ParseLivePhotos(const std::string& text, LivePhotos& mode) {
  if (text == "still") mode = LivePhotos::Still;
  else if (text == "motion") mode = LivePhotos::Motion;
  else return false;
  return true;
}

std::string LivePhotosText(LivePhotos mode) { return mode == LivePhotos::Motion ? "motion" : "still"; }

}  // namespace kalivue
