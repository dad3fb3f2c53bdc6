// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ShowOptions.h"

#include <charconv>

#include <arpa/inet.h>

#include "base/Reveals.h"

namespace kalivue {

// Reads and spells the option values that are more than a flag or a plain number. The transition,
// fill and live photo parsers match exact words, assign on success alone and return false
// otherwise, while their Text partners give the same words back. ParseRemote instead returns a
// checked address and port, or nothing.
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
  // Reached only by a mode outside the enumerators; the switch has no default, so a compiler can
  // warn when a new mode lacks its case.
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

std::optional<RemoteAddress> ParseRemote(const std::string& text) {
  // The last colon is the one before the port, so an IPv6 address keeps its own: "[::1]:8642"
  // splits into "[::1]" and "8642".
  const std::size_t colon = text.rfind(':');
  const std::string portText = colon == std::string::npos ? text : text.substr(colon + 1);
  int port = 0;
  const char* end = portText.data() + portText.size();
  const auto [stop, error] = std::from_chars(portText.data(), end, port);
  if (portText.empty() || error != std::errc() || stop != end || port < 1 || port > 65535) return std::nullopt;
  RemoteAddress remote{{}, static_cast<std::uint16_t>(port)};
  // Without a colon the address stays empty, which stands for every address of the machine.
  if (colon == std::string::npos) return remote;
  std::string address = text.substr(0, colon);
  // A name would need the network to mean something: numbers only.
  unsigned char bytes[16];
  // "[]" is too short to be unwrapped and fails as IPv4 below, as do an IPv6 address without
  // brackets and the empty address of ":8642".
  if (address.size() > 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
    if (inet_pton(AF_INET6, address.c_str(), bytes) != 1) return std::nullopt;
  } else if (inet_pton(AF_INET, address.c_str(), bytes) != 1) {
    return std::nullopt;
  }
  remote.address = address;
  return remote;
}

}  // namespace kalivue
