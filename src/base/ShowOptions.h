// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/Delays.h"

namespace kalivue {

// How a picture comes in at an automatic change.
enum class TransitionMode { Random, Fade, None, Reveal };

struct TransitionChoice {
  TransitionMode mode = TransitionMode::Random;
  int reveal = 0;  // 0..22, with Reveal
  bool operator==(const TransitionChoice&) const = default;
};

// What fills the screen around a picture that does not cover it.
enum class BackgroundFill { Black, Blur };

// What a Live Photo or a Motion Photo shows: its still, or its clip once
// and then the still.
enum class LivePhotos { Still, Motion };

// The show's choices: those of the menu, remembered from run to run, and the
// command line's. The defaults are the show as it always was.
struct ShowOptions {
  int delay = kDefaultDelaySeconds;  // seconds a picture stays once its transition has ended
  bool music = true;
  bool fullScreen = false;
  bool subfolders = false;
  bool shuffle = false;
  bool unattended = false;
  std::string screen;  // the chosen screen's name; empty: the primary one
  TransitionChoice transition;
  BackgroundFill fill = BackgroundFill::Black;
  bool caption = false;
  int clipLength = 120;  // seconds a clip plays at most; 0: no cap
  bool clipSound = false;
  LivePhotos livePhotos = LivePhotos::Still;
  int transitionTime = kDefaultTransitionTime;  // seconds
  std::string awake;                            // the hours the frame is awake, as written; empty: always
  std::string remote;                           // where the phones' remote page listens, [ADDRESS:]PORT; empty: nowhere
  bool operator==(const ShowOptions&) const = default;
};

// The show timer's interval between two automatic changes.
inline int DelayInterval(const ShowOptions& options) { return DelayInterval(options.delay, options.transitionTime); }

// A menu choice, applied to the options in force and to those remembered.
using OptionChange = std::function<void(ShowOptions&)>;

// "random", "fade", "none" or "0".."22"; anything else gives nothing.
bool ParseTransition(const std::string& text, TransitionChoice& choice);
std::string TransitionText(TransitionChoice choice);

// "black" or "blur", as the command line and the settings file spell the
// fill; anything else gives nothing.
bool ParseFill(const std::string& text, BackgroundFill& fill);
std::string FillText(BackgroundFill fill);

// "still" or "motion"; anything else gives nothing.
bool ParseLivePhotos(const std::string& text, LivePhotos& mode);
std::string LivePhotosText(LivePhotos mode);

// Where the remote page listens: one address (IPv4, or IPv6 without its
// brackets; empty: every address of the machine) and a port.
struct RemoteAddress {
  std::string address;
  std::uint16_t port = 0;
  bool operator==(const RemoteAddress&) const = default;
};

// "PORT", "ADDRESS:PORT" or "[IPv6]:PORT", the address a numeric one and
// the port from 1 to 65535; anything else gives nothing.
std::optional<RemoteAddress> ParseRemote(const std::string& text);

// The longest cap on a clip's length the choices take, in seconds: a day.
inline constexpr int kLongestClipCap = 86400;

}  // namespace kalivue
