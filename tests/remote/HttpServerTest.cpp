// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/HttpServer.h"

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "EventLoop.h"

namespace kalivue {
namespace {

using test::kEventTimeout;
using test::WaitUntil;

// A plain client socket to the server, on IPv4's loopback.
class Client {
 public:
  // A connection that fails leaves fd_ at -1 through Drop(). The other methods take that as a
  // closed client: Send() and ReadUntil() give false, ClosedByServer() gives true, and none of
  // them waits.
  explicit Client(std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Drop();
  }
  ~Client() { Drop(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // send() may take just part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL
  // matters when the server closes while a request is still being written: without it SIGPIPE
  // would kill the test process, with it the call returns false. The tests ignore that result and
  // judge by the answer.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // Reads until `done` holds for what came so far, the server closes or the
  // test's timeout passes; whether `done` held.
  bool ReadUntil(const std::function<bool(const std::string&)>& done) {
    // One deadline covers the whole call, so a server that sends a few bytes at a time can't
    // stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + kEventTimeout;
    // `done` is asked before the socket is touched, so bytes kept from an earlier call can satisfy
    // it at once. It is also asked once more after a close, before false is returned, and
    // ReadToEnd() relies on that.
    while (!done(received_)) {
      if (closed_ || fd_ < 0) return false;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd polled{fd_, POLLIN, 0};
      // A timeout or an interrupted poll goes back to the top, where the deadline decides whether
      // to give up.
      if (poll(&polled, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[8192];
      const ssize_t count = recv(fd_, buffer, sizeof buffer, 0);
      if (count <= 0) {
        closed_ = true;
      } else {
        received_.append(buffer, static_cast<std::size_t>(count));
      }
    }
    return true;
  }
  // The whole answer of a request sent with "Connection: close".
  const std::string& ReadToEnd() {
    // The predicate ignores the text and looks at closed_, which ReadUntil() sets when recv
    // reports the end or an error. If the server keeps the connection open, this waits for the
    // full timeout and returns what came so far.
    ReadUntil([this](const std::string&) { return closed_; });
    return received_;
  }
  // Whether the server has closed the connection, without waiting.
  bool ClosedByServer() {
    // Bytes still waiting are moved to received_ and count as open, so a server that answers
    // before closing is seen as closed on a later call. closed_ is left alone: Closed() reports
    // just what ReadUntil() saw.
    if (fd_ < 0) return true;
    pollfd polled{fd_, POLLIN, 0};
    if (poll(&polled, 1, 0) <= 0) return false;
    char buffer[1024];
    const ssize_t count = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (count > 0) received_.append(buffer, static_cast<std::size_t>(count));
    return count == 0 || (count < 0 && errno == ECONNRESET);
  }
  void Drop() {
    // Setting fd_ to -1 makes a second call harmless, as when the destructor follows a failed
    // connect. Closing the old number twice could close a descriptor opened since by someone else.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool Closed() const { return closed_; }
  const std::string& Received() const { return received_; }

 private:
  int fd_ = -1;
  bool closed_ = false;
  std::string received_;
};

// In "HTTP/1.1 200 OK" the code starts at index 9 and ends before 12, hence the shortest length
// accepted. An empty or foreign answer gives 0, which the tests read as "closed without an
// answer".
int StatusOf(const std::string& answer) {
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
  return std::stoi(answer.substr(9, 3));
}

// The body of a chunked answer, as far as whole chunks came.
std::string Dechunk(const std::string& answer) {
  std::size_t at = answer.find("\r\n\r\n");
  if (at == std::string::npos) return {};
  at += 4;
  std::string body;
  while (true) {
    const std::size_t lineEnd = answer.find("\r\n", at);
    if (lineEnd == std::string::npos) break;
    const std::size_t size = std::stoul(answer.substr(at, lineEnd - at), nullptr, 16);
    // A chunk counts once its data and the CRLF behind it are there, so this can be called on text
    // that is still growing. For "5\r\nhello\r\n" the size line ends at 1, the data starts at 3
    // and the next chunk at 1 + 2 + 5 + 2 = 10.
    if (size == 0 || answer.size() < lineEnd + 2 + size + 2) break;
    body += answer.substr(lineEnd + 2, size);
    at = lineEnd + 2 + size + 2;
  }
  return body;
}

// "Connection: close" lets ReadToEnd() finish at the server's close instead of at the timeout.
std::string Get(const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"; }

// The test thread blocks in Client while a request is handled, so the server's callbacks run on
// another thread. mutex_ guards what both sides touch: requests_ and event_.
class HttpServerTest : public ::testing::Test {
 protected:
  // Starts a server whose handler records each request and answers
  // 200 "réponse"; "/events" opens an event stream, "/throw" throws.
  void Start(const std::string& address = "127.0.0.1") {
    HttpServerSetup setup;
    setup.address = address;
    setup.handle = [this](const HttpRequest& request) {
      std::lock_guard lock(mutex_);
      // Recorded before the throw below, so a request to "/throw" is counted like the others.
      requests_.push_back(request);
      if (request.path == "/throw") throw std::runtime_error("handler");
      HttpResponse response;
      response.contentType = "text/plain; charset=utf-8";
      response.headers = {{"X-Reply", "oui"}};
      response.body = "réponse";
      response.eventStream = request.path == "/events";
      return response;
    };
    setup.latestEvent = [this] {
      std::lock_guard lock(mutex_);
      return event_;
    };
    std::string error;
    server_ = HttpServer::Start(std::move(setup), error);
    ASSERT_TRUE(server_) << error;
    EXPECT_EQ(error, "");
    EXPECT_NE(server_->Port(), 0);
  }

  // Uses a fresh connection for each call. The request must ask for "Connection: close", or the
  // read lasts until the timeout.
  std::string Exchange(std::string_view request) {
    Client client(server_->Port());
    client.Send(request);
    return client.ReadToEnd();
  }

  // Returns a copy made under the lock, so a test can inspect it while the server goes on handling
  // requests.
  std::vector<HttpRequest> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  void SetEvent(std::uint64_t number, std::string data) {
    {
      // The lock ends with this block, before EventsChanged(). The new event is then in place when
      // the server asks for it, and latestEvent can take the mutex even if it is called from
      // inside EventsChanged().
      std::lock_guard lock(mutex_);
      event_ = {number, std::move(data)};
    }
    server_->EventsChanged();
  }

  std::mutex mutex_;
  std::vector<HttpRequest> requests_;
  // An event exists from the start, so a new stream has something to send at once and the tests
  // can wait for it.
  StateEvent event_{1, "{\"n\": 1}"};
  // Declared last so that it is destroyed first: its callbacks use the mutex, the requests and the
  // event above.
  std::unique_ptr<HttpServer> server_;
};

TEST_F(HttpServerTest, RequestsReachTheHandlerWholeAndAnswersGoBack) {
  Start();
  using Headers = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string sent;
    std::string method, path, query;
    Headers headers;
    std::string body;
  };
  // Path and query arrive split at the "?" and still percent-encoded. Header names come in lower
  // case, while values keep their case and inner spaces. Lengths are in bytes: the second chunk of
  // the PUT is 9 because "é" takes two, and the cut falls inside the word "path".
  const std::vector<Case> cases = {
      {"GET /api/x%20y?a=%2F&b=%C3%A9+c HTTP/1.1\r\nHost: t\r\nX-Mixed-Case: Valeur  Telle\r\nConnection: "
       "close\r\n\r\n",
       "GET", "/api/x%20y", "a=%2F&b=%C3%A9+c",
       Headers{{"host", "t"}, {"x-mixed-case", "Valeur  Telle"}, {"connection", "close"}}, ""},
      {"POST /api/pair HTTP/1.1\r\nHost: t\r\nCONTENT-TYPE: application/json\r\nContent-Length: 17\r\n"
       "Connection: close\r\n\r\n{\"code\": \"1234\"}\n",
       "POST", "/api/pair", "",
       Headers{{"host", "t"}, {"content-type", "application/json"}, {"content-length", "17"}, {"connection", "close"}},
       "{\"code\": \"1234\"}\n"},
      // A body in chunks comes joined; an empty query stays empty.
      {"PUT /api/folder? HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
       "5\r\n{\"pat\r\n9\r\nh\": \"\xC3\xA9\"}\r\n0\r\n\r\n",
       "PUT", "/api/folder", "", Headers{{"host", "t"}, {"transfer-encoding", "chunked"}, {"connection", "close"}},
       "{\"path\": \"é\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    const std::size_t before = Requests().size();
    const std::string answer = Exchange(c.sent);
    EXPECT_EQ(StatusOf(answer), 200) << answer;
    EXPECT_NE(answer.find("\r\nContent-Type: text/plain; charset=utf-8\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\r\nX-Reply: oui\r\n"), std::string::npos) << answer;
    // Ending right after the blank line and the body shows that the answer is not chunked and that
    // nothing follows it.
    EXPECT_TRUE(answer.ends_with("\r\n\r\nréponse")) << answer;
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), before + 1);
    const HttpRequest& request = requests.back();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(request.query, c.query);
    EXPECT_EQ(request.headers, c.headers);
    EXPECT_EQ(request.body, c.body);
  }

  // A throwing handler costs its client a 500, not the server.
  EXPECT_EQ(StatusOf(Exchange(Get("/throw"))), 500);
  EXPECT_EQ(StatusOf(Exchange(Get("/after"))), 200);
}

TEST_F(HttpServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
  Start();
  Client client(server_->Port());
  for (const char* path : {"/one", "/two"}) {
    client.Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: t\r\n\r\n");
    // The client's text accumulates over both rounds, so the second waits for two replies in
    // total. Without "Connection: close" the end of an answer can't be told by a close, hence the
    // counting.
    const std::size_t replies = std::string(path) == "/one" ? 1 : 2;
    EXPECT_TRUE(client.ReadUntil([&](const std::string& text) {
      std::size_t count = 0;
      for (std::size_t at = text.find("réponse"); at != std::string::npos; at = text.find("réponse", at + 1)) ++count;
      return count == replies;
    }));
  }
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Requests()[1].path, "/two");
}

TEST_F(HttpServerTest, OversizedRequestsAreRefusedWithoutTheHandler) {
  Start();
  // These two lengths straddle the bound: 16384 bytes must pass and 16385 must not.
  const std::string limit(16 * 1024, 'a');
  const std::string over(16 * 1024 + 1, 'a');
  auto chunked = [](const std::string& body) {
    char size[32];
    // Chunk sizes are hexadecimal: 16384 is sent as "4000" and 16385 as "4001".
    std::snprintf(size, sizeof size, "%zx", body.size());
    return "POST /c HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
           std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
  };
  auto sized = [](const std::string& body) {
    return "POST /s HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  };
  struct Case {
    const char* what;
    std::string sent;
    std::vector<int> statuses;  // what the server may answer; 0: it closes
    bool handled;
  };
  const std::vector<Case> cases = {
      {"body at the bound", sized(limit), {200}, true},
      {"body in chunks at the bound", chunked(limit), {200}, true},
      // Only the header announcing the body: the answer comes without it.
      {"announced body over the bound",
       "POST /s HTTP/1.1\r\nHost: t\r\nContent-Length: 16385\r\nConnection: close\r\n\r\n",
       {413},
       false},
      {"huge announced body",
       "POST /s HTTP/1.1\r\nHost: t\r\nContent-Length: 99999999999999999999\r\n\r\n",
       {400, 413},
       false},
      // No length first: the server can only close.
      {"body in chunks over the bound", chunked(over), {0}, false},
      {"huge header",
       "GET /h HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(40000, 'b') + "\r\n\r\n",
       {413, 431},
       false},
      {"huge request line", "GET /" + std::string(40000, 'p') + " HTTP/1.1\r\nHost: t\r\n\r\n", {414, 413, 431}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = Requests().size();
    Client client(server_->Port());
    client.Send(c.sent);
    // Stops at the end of the answer's header or at a close, whichever comes first. A connection
    // closed without an answer leaves the text empty, so its status is 0.
    client.ReadUntil([](const std::string& text) { return text.find("\r\n\r\n") != std::string::npos; });
    const std::string& answer = client.Received();
    EXPECT_TRUE(std::find(c.statuses.begin(), c.statuses.end(), StatusOf(answer)) != c.statuses.end())
        << answer.substr(0, 200);
    // A status of 0 would also come from a server that stays silent until the timeout. This tells
    // the two apart.
    if (c.statuses == std::vector<int>{0}) {
      EXPECT_TRUE(client.Closed());
    }
    EXPECT_EQ(Requests().size(), before + (c.handled ? 1 : 0));
  }
  EXPECT_EQ(StatusOf(Exchange(Get("/after"))), 200);
}

TEST_F(HttpServerTest, EventStreamsSendEachNewEventAndOnlyThat) {
  Start();
  Client first(server_->Port());
  first.Send("GET /events HTTP/1.1\r\nHost: t\r\n\r\n");
  ASSERT_TRUE(first.ReadUntil([](const std::string& text) { return Dechunk(text) == "data: {\"n\": 1}\n\n"; }))
      << first.Received();
  const std::string& head = first.Received();
  EXPECT_EQ(StatusOf(head), 200);
  EXPECT_NE(head.find("\r\nContent-Type: text/event-stream\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nCache-Control: no-store\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nX-Reply: oui\r\n"), std::string::npos) << head;

  // A change that brings no newer event sends nothing: the next thing on
  // the stream is the next event. That one is larger than a write, too.
  server_->EventsChanged();
  const std::string big = "{\"n\": 2, \"pad\": \"" + std::string(10000, 'x') + "\"}";
  SetEvent(2, big);
  const std::string both = "data: {\"n\": 1}\n\ndata: " + big + "\n\n";
  // Waits for the length, not for equality, so that a wrong or repeated event ends the wait and
  // shows in the comparison below. The expected text is 16 bytes for the first event and 10027 for
  // the second.
  EXPECT_TRUE(first.ReadUntil([&](const std::string& text) { return Dechunk(text).size() >= both.size(); }));
  EXPECT_EQ(Dechunk(first.Received()), both);

  // A stream opened later starts with the latest event; both get the next.
  Client second(server_->Port());
  second.Send("GET /events HTTP/1.1\r\nHost: t\r\n\r\n");
  // Equality here also shows that event 1 is not replayed to a stream opened after it.
  ASSERT_TRUE(second.ReadUntil([&](const std::string& text) { return Dechunk(text) == "data: " + big + "\n\n"; }));
  SetEvent(3, "{\"n\": 3}");
  for (Client* client : {&first, &second}) {
    EXPECT_TRUE(
        client->ReadUntil([](const std::string& text) { return Dechunk(text).ends_with("data: {\"n\": 3}\n\n"); }));
  }
  // Plain requests go on beside the streams, and the server stops with
  // both streams waiting.
  EXPECT_EQ(StatusOf(Exchange(Get("/beside"))), 200);
  // Stopping must end the waiting streams too; otherwise the read below would run to its timeout
  // and Closed() would stay false.
  server_.reset();
  first.ReadToEnd();
  EXPECT_TRUE(first.Closed());
}

TEST_F(HttpServerTest, StreamsAreCappedAndAClosedStreamFreesItsPlace) {
  Start();
  std::vector<std::unique_ptr<Client>> streams;
  bool refused = false;
  // The exact cap is not fixed here: eight attempts must just be enough to meet a refusal, and the
  // loop stops at the first one.
  for (int i = 0; i < 8 && !refused; ++i) {
    auto client = std::make_unique<Client>(server_->Port());
    client->Send("GET /events HTTP/1.1\r\nHost: t\r\n\r\n");
    // Two outcomes end the wait: a first event on an accepted stream, or a body starting with "{"
    // right after the header, as a refusal has.
    ASSERT_TRUE(client->ReadUntil([](const std::string& text) {
      return Dechunk(text).starts_with("data: ") || text.find("\r\n\r\n{") != std::string::npos;
    })) << client->Received();
    refused = StatusOf(client->Received()) == 503;
    if (!refused) streams.push_back(std::move(client));
  }
  ASSERT_TRUE(refused) << "no stream refused";
  // Plain requests still come through.
  EXPECT_EQ(StatusOf(Exchange(Get("/plain"))), 200);

  // The server sees the streams' clients leave while their streams wait.
  streams.clear();
  // The server notices the departures in its own time, so a refused attempt is simply repeated.
  // Each attempt's client is dropped when the lambda returns and holds no place for the next one.
  EXPECT_TRUE(WaitUntil([&] {
    Client client(server_->Port());
    client.Send("GET /events HTTP/1.1\r\nHost: t\r\n\r\n");
    client.ReadUntil([](const std::string& text) { return text.find("\r\n\r\n") != std::string::npos; });
    return StatusOf(client.Received()) == 200;
  }));
}

TEST_F(HttpServerTest, SlowAndSurplusClientsDoNotStopOthers) {
  Start();
  // A client that sends its request a byte at a time.
  Client slow(server_->Port());
  const std::string slowRequest = Get("/slow");
  slow.Send(slowRequest.substr(0, 1));
  // The request is 50 bytes long, so a full exchange by another client fits in four times, at i =
  // 10, 20, 30 and 40, while this one is incomplete.
  for (std::size_t i = 1; i < slowRequest.size(); ++i) {
    if (i % 10 == 0) {
      EXPECT_EQ(StatusOf(Exchange(Get("/quick"))), 200);
    }
    slow.Send(slowRequest.substr(i, 1));
  }
  EXPECT_EQ(StatusOf(slow.ReadToEnd()), 200);

  // More idle connections than allowed: the surplus ones are closed, and
  // once the others leave, the server serves again.
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < 24; ++i) idle.push_back(std::make_unique<Client>(server_->Port()));
  // Of 24 connections at least 8 must be closed, so at most 16 may stay. The count starts afresh
  // on each try, and a closed connection keeps reading as closed.
  EXPECT_TRUE(WaitUntil([&] {
    int closed = 0;
    for (const auto& client : idle) closed += client->ClosedByServer() ? 1 : 0;
    return closed >= 8;
  }));
  idle.clear();
  // Repeated because the server may still be counting the connections just dropped; a surplus
  // attempt gives an empty answer and status 0.
  EXPECT_TRUE(WaitUntil([&] { return StatusOf(Exchange(Get("/again"))) == 200; }));
}

TEST(HttpServerStart, ListensWhereAskedOrSaysWhyNot) {
  // Port 0 lets the system choose a free port, which Port() then tells. latestEvent is left unset,
  // as these tests open no event stream.
  auto setup = [](std::string address, std::uint16_t port) {
    HttpServerSetup result;
    result.address = std::move(address);
    result.port = port;
    result.handle = [](const HttpRequest&) { return HttpResponse{204, "", "", {}, false}; };
    return result;
  };
  for (const char* address : {"", "0.0.0.0", "::", "127.0.0.1"}) {
    SCOPED_TRACE(address);
    std::string error;
    auto server = HttpServer::Start(setup(address, 0), error);
    if (!server && std::string(address) == "::") continue;  // no IPv6 here
    ASSERT_TRUE(server) << error;
    // The client connects over IPv4 for each address, so a server on "::" must accept IPv4
    // connections too.
    Client client(server->Port());
    client.Send(Get("/"));
    EXPECT_EQ(StatusOf(client.ReadToEnd()), 204);
  }

  std::string error;
  auto server = HttpServer::Start(setup("127.0.0.1", 0), error);
  ASSERT_TRUE(server) << error;
  // `server` stays alive to the end of the test, which keeps this port taken for the cases below.
  const std::uint16_t busy = server->Port();
  struct Case {
    std::string address;
    std::uint16_t port;
    std::string error;
  };
  // Listening on every address collides with a server that holds the port on loopback alone. A
  // host name is refused as invalid, not looked up. The last address lies in a block reserved for
  // documentation, so a test machine is not expected to own it.
  const std::vector<Case> cases = {
      {"127.0.0.1", busy, "Port " + std::to_string(busy) + " déjà utilisé"},
      {"", busy, "Port " + std::to_string(busy) + " déjà utilisé"},
      {"ma-box", 0, "Adresse d'écoute invalide : ma-box"},
      {"192.0.2.1", 0, "Adresse 192.0.2.1 absente de cette machine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(HttpServer::Start(setup(c.address, c.port), error), nullptr);
    // The same string serves for each case, so a failed start must replace the previous message,
    // not add to it.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace kalivue
