// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "remote/HttpExchange.h"

namespace kalivue {

struct HttpServerSetup {
  // "" listens on every address, IPv6 too where the system has it;
  // "0.0.0.0" on every IPv4 address, "::" on every address; else on that
  // one address ("192.168.1.20", "::1", "[::1]").
  std::string address;
  std::uint16_t port = 0;  // 0: any free port
  // Answers one whole request. Called on the server's own thread, one
  // request at a time; it must not wait on the UI thread for long, since no
  // other client is served meanwhile.
  std::function<HttpResponse(const HttpRequest&)> handle;
  // The event each event stream sends; called on the server's thread.
  std::function<StateEvent()> latestEvent;
};

// The remote's plain HTTP server, on libmicrohttpd with a network thread of
// its own, so that the UI thread never waits on a client.
//
// The request handed on keeps the path and the query exactly as sent (still
// %-escaped). Bodies above 16 KB get 413 without the handler (a body sent in
// chunks without its length has its connection closed once it passes the
// bound), headers above 32 KB get libmicrohttpd's own refusal. A handful of
// clients at once; a connection idle for 15 s goes.
//
// An answer with `eventStream` keeps its connection: it sends `data:` and the
// latest event at once, then again at each EventsChanged() that brings a
// newer event number, and a comment line every minute so that dead clients
// free their place. A waiting stream costs no CPU.
class HttpServer {
 public:
  // Listening, or null with `error` set to a message for the user.
  static std::unique_ptr<HttpServer> Start(HttpServerSetup setup, std::string& error);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t Port() const;
  // Any thread, while the server lives: each event stream sends the latest
  // event if it is newer than the one it sent last.
  void EventsChanged();

  struct Impl;

 private:
  explicit HttpServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kalivue
