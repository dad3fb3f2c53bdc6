#pragma once

#include <functional>
#include <string>

namespace kalivue {

enum class TransitionMode { Random, Fade, None, Reveal };
struct TransitionChoice {
  TransitionMode mode = TransitionMode::Random;
  int reveal = 0;
};
enum class BackgroundFill { Black, Blur };

struct ShowOptions {
  int delayInterval = 7000;
  bool music = true;
  bool fullScreen = false;
  bool subfolders = false;
  bool shuffle = false;
  bool unattended = false;
  std::string screen;
  TransitionChoice transition;
  BackgroundFill fill = BackgroundFill::Black;
  bool caption = false;
};

using OptionChange = std::function<void(ShowOptions&)>;

}  // namespace kalivue
