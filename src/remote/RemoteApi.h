// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ShowChoices.h"
#include "remote/HttpExchange.h"

namespace kalivue {

class RemoteFolders;
class RemotePairing;
class RemoteSnapshot;
class RemoteTokens;

// What the remote asks of the show. Each call only passes the request on
// (to the UI thread) and returns: the remote never waits for the show, and
// learns of the change from the next published state.
struct RemoteShow {
  std::function<void(std::string_view name)> command;  // next, previous, pause, play, sleep, wake
  std::function<void(ChoiceKey key, std::string value)> choose;
  std::function<void(std::string absolutePath)> openFolder;
};

// The remote's page and JSON API: every request the HTTP server receives,
// answered whole, on the server's thread.
class RemoteApi {
 public:
  static constexpr std::size_t kLargestBody = 4096;

  // `allowedHosts`: the names the page may be reached by (the listening
  // address, the machine's addresses and names, "localhost"...); any other
  // Host is refused, so that a name rebound to this machine gets nothing.
  // IPv6 addresses with or without their brackets.
  RemoteApi(RemoteSnapshot& snapshot, RemotePairing& pairing, RemoteTokens& tokens, const RemoteFolders& folders,
            std::vector<std::string> allowedHosts, RemoteShow show);

  HttpResponse Handle(const HttpRequest& request) const;

 private:
  HttpResponse Route(const HttpRequest& request) const;
  bool HostAllowed(std::string_view host) const;

  RemoteSnapshot& snapshot_;
  RemotePairing& pairing_;
  RemoteTokens& tokens_;
  const RemoteFolders& folders_;
  std::vector<std::string> allowedHosts_;  // lower case, no brackets
  RemoteShow show_;
};

}  // namespace kalivue
