// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalivue {

// One HTTP request as the remote's server hands it on, whole: the body is
// read before the request is handled.
struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // as sent, before the query: "/api/state"
  std::string query;   // after '?', as sent; empty for none
  // Names in lower case, values as sent, in the order sent.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (lower case); empty when there is none.
  std::string Header(std::string_view name) const {
    const auto found =
        std::find_if(headers.begin(), headers.end(), [name](const auto& header) { return header.first == name; });
    return found == headers.end() ? std::string() : found->second;
  }
};

// The answer to one request.
struct HttpResponse {
  int status = 200;
  std::string contentType;  // "application/json; charset=utf-8", ...
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // further ones
  // The answer is an event stream (text/event-stream): the server keeps the
  // connection and sends each new state event as it comes; `body` is unused.
  bool eventStream = false;
};

// The latest state event an event stream sends, and its number, which grows
// with each change.
struct StateEvent {
  std::uint64_t number = 0;
  std::string data;  // one line of JSON
};

}  // namespace kalivue
