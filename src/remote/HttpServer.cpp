// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/HttpServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kalivue {

namespace {

// Serves HTTP through libmicrohttpd, whose polling thread collects each request whole, hands it to
// the setup's handler and queues the answer. An answer marked as an event stream stays open
// instead: it sends the latest state event, then suspends its connection until something new is
// due. A second thread, the watcher, looks for clients that hang up while suspended and makes the
// streams send a periodic ping. The two threads and callers of EventsChanged share the stream list
// and each stream's flags under one mutex. Shutdown must join the watcher and resume every
// suspended connection before the daemon stops.
constexpr std::size_t kMaxBody = 16 * 1024;
constexpr unsigned kMaxConnections = 16;
constexpr unsigned kMaxConnectionsPerAddress = 8;
// Below the per-address limit, so that a phone with its stream open can
// still make its calls.
constexpr std::size_t kMaxStreams = 6;
constexpr unsigned kIdleTimeoutSeconds = 15;
// The request line and headers, and the connection's own buffers.
constexpr std::size_t kConnectionMemory = 32 * 1024;
// May be longer than the idle timeout: a waiting stream is suspended, and libmicrohttpd does not
// time out suspended connections.
constexpr auto kStreamPing = std::chrono::seconds(60);

const char* const kJson = "application/json; charset=utf-8";

// What the server keeps of one request while its body comes.
struct Exchange {
  std::string uri;  // as sent, before libmicrohttpd unescapes it
  // Grows piece by piece in Access, up to kMaxBody, then moves into the HttpRequest.
  std::string body;
  // Tells the first Access call, which has the headers only, from the later ones for the body and
  // its end.
  bool started = false;
};

// One open event stream.
struct Stream {
  HttpServer::Impl* server = nullptr;
  MHD_Connection* connection = nullptr;
  // -1 when libmicrohttpd gives no descriptor; the watcher then leaves this stream out of its
  // poll.
  int socket = -1;
  // Never reused, so a poll result can be matched to its stream even if that stream has since been
  // freed.
  std::uint64_t id = 0;
  // The network thread's own.
  bool sentAny = false;
  // Number of the last event sent. It means nothing until sentAny is set, since a first event may
  // be number 0.
  std::uint64_t sent = 0;
  // The framed text being sent; pendingOffset counts the bytes of it already handed to
  // libmicrohttpd.
  std::string pending;
  std::size_t pendingOffset = 0;
  // Under the server's mutex.
  bool suspended = false;
  bool woken = false;  // something may be due since the last look
  bool pingDue = false;
  // Set by the watcher; ReadStream ends the stream when it next runs.
  bool hungUp = false;
};

// The reason goes in unescaped, so it must hold no quote, backslash or control character.
std::string ErrorBody(const char* reason) { return std::string("{\"error\": \"") + reason + "\"}"; }

HttpResponse ErrorResponse(int status, const char* reason) {
  HttpResponse response;
  response.status = status;
  response.contentType = kJson;
  response.body = ErrorBody(reason);
  return response;
}

// Called by libmicrohttpd once per header; `cls` is the request's header list, and MHD_YES asks
// for the next one.
enum MHD_Result CollectHeader(void* cls, enum MHD_ValueKind, const char* key, size_t keySize, const char* value,
                              size_t valueSize) {
  auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
  std::string name(key, keySize);
  // ASCII letters only, whatever the locale: "Content-Type" becomes "content-type", the form
  // HttpRequest::Header looks up.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  // A header without a value may come as a null pointer, from which a std::string must not be
  // built.
  headers->emplace_back(std::move(name), std::string(value ? value : "", value ? valueSize : 0));
  return MHD_YES;
}

// Parses the listening address; false for one that is not an address.
bool ListeningAddress(const std::string& text, std::uint16_t port, sockaddr_storage& address, socklen_t& length) {
  address = {};
  std::string host = text;
  // Accepts the bracketed form used in URLs: "[::1]" becomes "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) host = "::";
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  // Only numeric addresses pass; a host name fails both attempts, as nothing here asks the DNS.
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

// A listening socket, or -1 with `error` set.
int Listen(const std::string& addressText, std::uint16_t port, std::string& error) {
  sockaddr_storage address;
  socklen_t length = 0;
  if (!ListeningAddress(addressText, port, address, length)) {
    error = "Adresse d'écoute invalide : " + addressText;
    return -1;
  }
  int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // Only an empty setting falls back to IPv4; an IPv6 address given explicitly reports the failure
  // instead.
  if (fd < 0 && addressText.empty() && (errno == EAFNOSUPPORT || errno == EPROTONOSUPPORT)) {
    // No IPv6 on this system: every IPv4 address then.
    ListeningAddress("0.0.0.0", port, address, length);
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  }
  if (fd < 0) {
    error = std::string("Serveur impossible à ouvrir : ") + std::strerror(errno);
    return -1;
  }
  const int on = 1;
  const int off = 0;
  // Lets a restarted server bind again while connections of the previous run linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (address.ss_family == AF_INET6) {
    // "::" takes IPv4 clients too; a given IPv6 address only its own.
    const bool any = IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr);
    // Must come before bind, after which Linux refuses to change this option.
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, any ? &off : &on, sizeof on);
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 32) != 0) {
    // Kept before close, which may overwrite errno.
    const int cause = errno;
    close(fd);
    const std::string portText = std::to_string(port);
    if (cause == EADDRINUSE) {
      error = "Port " + portText + " déjà utilisé";
    } else if (cause == EACCES) {
      error = "Port " + portText + " réservé à l'administrateur";
    } else if (cause == EADDRNOTAVAIL) {
      error = "Adresse " + addressText + " absente de cette machine";
    } else {
      error = "Écoute impossible sur le port " + portText + " : " + std::strerror(cause);
    }
    return -1;
  }
  return fd;
}

// Asks the system for the port, since a requested port 0 means that it picks a free one. Returns 0
// on failure.
std::uint16_t BoundPort(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

}  // namespace

// The mutex covers the stream list, `stopping` and the flags marked in Stream. It is released
// before calling the setup's callbacks or resuming connections, because those may take other locks
// or lead back here.
struct HttpServer::Impl {
  HttpServerSetup setup;
  // Null until Start succeeds, and again after Stop.
  MHD_Daemon* daemon = nullptr;
  std::uint16_t port = 0;

  std::mutex mutex;
  // Not owning: each stream belongs to its libmicrohttpd answer, and FreeStream unlinks and
  // deletes it.
  std::list<Stream*> streams;  // under `mutex`
  // Starts at 1 because 0 fills the wake descriptor's place in Watch's `ids`.
  std::uint64_t nextStreamId = 1;
  bool stopping = false;  // under `mutex`

  // The watcher: waits on the sockets of waiting streams for a hang-up, and
  // makes every stream send a comment line once a minute.
  int wake = -1;  // eventfd
  std::thread watcher;

  // The watcher must be joined by now: it uses `wake`, and destroying a joinable std::thread ends
  // the process.
  ~Impl() {
    if (wake >= 0) close(wake);
  }

  // libmicrohttpd shows the URI here as sent; the handler it calls later
  // gets the path unescaped and the query split into arguments.
  static void* LogUri(void*, const char* uri, MHD_Connection*) {
    // The returned pointer becomes `*context` in Access for this request; Completed deletes it.
    auto* exchange = new Exchange;
    exchange->uri = uri ? uri : "";
    return exchange;
  }

  static void Completed(void*, MHD_Connection*, void** context, enum MHD_RequestTerminationCode) {
    delete static_cast<Exchange*>(*context);
    *context = nullptr;
  }

  // Called several times per request: once with the headers, once or more for each piece of body,
  // and finally with a size of zero, when the request is handled.
  static enum MHD_Result Access(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                                const char* uploadData, size_t* uploadSize, void** context) {
    auto* self = static_cast<Impl*>(cls);
    auto* exchange = static_cast<Exchange*>(*context);
    // Without LogUri's exchange, the path libmicrohttpd passes stands in; it is unescaped and has
    // no query.
    if (!exchange) {
      exchange = new Exchange;
      exchange->uri = url ? url : "";
      *context = exchange;
    }
    if (!exchange->started) {
      exchange->started = true;
      const char* declared = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
      // Saturates on overflow: a huge length is over the bound too.
      if (declared && std::strtoull(declared, nullptr, 10) > kMaxBody) {
        // Answering on this first call refuses the request before its body is read.
        return self->Queue(connection, ErrorResponse(413, "requête trop grande"));
      }
      return MHD_YES;
    }
    if (*uploadSize != 0) {
      // A body in chunks, without its length first (browsers send none such):
      // libmicrohttpd cannot answer before the body's end, so the connection
      // goes at once rather than read the rest.
      if (exchange->body.size() + *uploadSize > kMaxBody) return MHD_NO;
      exchange->body.append(uploadData, *uploadSize);
      *uploadSize = 0;
      return MHD_YES;
    }

    HttpRequest request;
    request.method = method ? method : "";
    const std::size_t question = exchange->uri.find('?');
    // "/api/state?a=1" gives the path "/api/state" and the query "a=1". Without a '?', substr
    // takes the whole URI and the query stays empty.
    request.path = exchange->uri.substr(0, question);
    if (question != std::string::npos) request.query = exchange->uri.substr(question + 1);
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &CollectHeader, &request.headers);
    request.body = std::move(exchange->body);

    HttpResponse response;
    try {
      // An exception must not unwind through libmicrohttpd's C code, so it becomes a 500 answer.
      response = self->setup.handle(request);
    } catch (...) {
      response = ErrorResponse(500, "erreur interne");
    }
    if (response.status < 100 || response.status > 599) response = ErrorResponse(500, "erreur interne");
    if (response.eventStream) return self->QueueStream(connection, response);
    return self->Queue(connection, response);
  }

  // False as soon as libmicrohttpd refuses a header, as it does for one holding a line break; the
  // answer must then not be queued.
  static bool AddHeaders(MHD_Response* answer, const HttpResponse& response) {
    if (!response.contentType.empty() &&
        MHD_add_response_header(answer, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str()) != MHD_YES) {
      return false;
    }
    for (const auto& [name, value] : response.headers) {
      if (MHD_add_response_header(answer, name.c_str(), value.c_str()) != MHD_YES) return false;
    }
    return true;
  }

  enum MHD_Result Queue(MHD_Connection* connection, const HttpResponse& response) {
    // The body is copied because `response` is gone before libmicrohttpd has finished sending.
    MHD_Response* answer = MHD_create_response_from_buffer(
        response.body.size(), const_cast<char*>(response.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!answer) return MHD_NO;
    const bool headersOk = AddHeaders(answer, response);
    const MHD_Result queued =
        headersOk ? MHD_queue_response(connection, static_cast<unsigned>(response.status), answer) : MHD_NO;
    // Drops only this function's reference; a queued answer keeps its own until it is sent.
    MHD_destroy_response(answer);
    // The replacement carries no further headers, only the fixed JSON type, so what was refused is
    // not tried again.
    if (!headersOk) return Queue(connection, ErrorResponse(500, "erreur interne"));
    return queued;
  }

  enum MHD_Result QueueStream(MHD_Connection* connection, const HttpResponse& response) {
    auto* stream = new Stream;
    stream->server = this;
    stream->connection = connection;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    stream->socket = info ? info->connect_fd : -1;
    {
      // Counting and adding under one lock keeps the list within kMaxStreams.
      std::lock_guard lock(mutex);
      if (streams.size() >= kMaxStreams) {
        delete stream;
        stream = nullptr;
      } else {
        stream->id = nextStreamId++;
        streams.push_back(stream);
      }
    }
    if (!stream) return Queue(connection, ErrorResponse(503, "trop de flux d'événements ouverts"));
    // From here the answer owns the stream: FreeStream goes with it.
    MHD_Response* answer = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, &ReadStream, stream, &FreeStream);
    if (!answer) {
      // No answer exists to own the stream, so it is freed by hand.
      FreeStream(stream);
      return MHD_NO;
    }
    HttpResponse head = response;
    head.contentType = "text/event-stream";
    head.headers.emplace_back(MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_Result queued = MHD_NO;
    if (AddHeaders(answer, head)) queued = MHD_queue_response(connection, static_cast<unsigned>(head.status), answer);
    // If nothing was queued, this was the last reference, and FreeStream runs here. The mutex must
    // therefore not be held.
    MHD_destroy_response(answer);
    return queued;
  }

  static void FreeStream(void* cls) {
    auto* stream = static_cast<Stream*>(cls);
    {
      std::lock_guard lock(stream->server->mutex);
      stream->server->streams.remove(stream);
    }
    delete stream;
  }

  // Gives libmicrohttpd the stream's next bytes. Each turn sends what is pending, else looks for a
  // newer event, then for a due ping, and otherwise suspends the connection and returns 0. Ending
  // with an error closes the connection.
  static ssize_t ReadStream(void* cls, uint64_t, char* buffer, size_t max) {
    auto* stream = static_cast<Stream*>(cls);
    Impl* self = stream->server;
    while (true) {
      if (stream->pendingOffset < stream->pending.size()) {
        // Long events take several calls: with a `max` of 4096, 10000 bytes go as 4096, 4096 and
        // 1808.
        const std::size_t count = std::min(max, stream->pending.size() - stream->pendingOffset);
        std::memcpy(buffer, stream->pending.data() + stream->pendingOffset, count);
        stream->pendingOffset += count;
        return static_cast<ssize_t>(count);
      }
      stream->pending.clear();
      stream->pendingOffset = 0;
      {
        std::lock_guard lock(self->mutex);
        if (stream->hungUp || self->stopping) return MHD_CONTENT_READER_END_WITH_ERROR;
        // Cleared before the event is read, so a change arriving during the read sets it again and
        // is noticed below.
        stream->woken = false;
      }
      // Outside the mutex: the source of events may hold its own lock while
      // it calls EventsChanged.
      StateEvent event;
      try {
        if (self->setup.latestEvent) event = self->setup.latestEvent();
      } catch (...) {
        return MHD_CONTENT_READER_END_WITH_ERROR;
      }
      // Only the latest event counts: if the number goes from 5 to 8 between looks, 8 is sent and
      // 6 and 7 are skipped.
      if (!stream->sentAny || event.number > stream->sent) {
        stream->sentAny = true;
        stream->sent = event.number;
        // The blank line ends the event for the browser, so the data itself must stay on one line.
        stream->pending = "data: " + event.data + "\n\n";
        continue;
      }
      std::unique_lock lock(self->mutex);
      if (stream->pingDue) {
        stream->pingDue = false;
        // A line starting with a colon is a comment in an event stream, which browsers ignore.
        stream->pending = ": \n\n";
        continue;
      }
      // An EventsChanged since the look above finds the stream not yet
      // waiting: look again rather than miss it.
      if (stream->woken) continue;
      if (self->stopping) return MHD_CONTENT_READER_END_WITH_ERROR;
      stream->suspended = true;
      // Done under the mutex, so a thread that sees `suspended` can only resume after the
      // suspension has taken place.
      MHD_suspend_connection(stream->connection);
      lock.unlock();
      self->Wake();  // the watcher now watches this socket too
      return 0;
    }
  }

  // Interrupts the watcher's poll. Several calls add up in the eventfd and may wake it just once.
  // A failed write on a full counter loses nothing, as the descriptor is then readable already.
  void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof one);
  }

  // Under `mutex`: takes the stream out of waiting; the caller resumes the
  // returned connections once the mutex is released. A waiting connection is
  // never closed, so they stay valid until then.
  static void TakeOutOfWaiting(Stream* stream, std::vector<MHD_Connection*>& resume) {
    // Set even on a stream that is not waiting: ReadStream checks it just before suspending and
    // looks again.
    stream->woken = true;
    if (!stream->suspended) return;
    stream->suspended = false;
    resume.push_back(stream->connection);
  }

  static void Resume(const std::vector<MHD_Connection*>& connections) {
    for (MHD_Connection* connection : connections) MHD_resume_connection(connection);
  }

  void Watch() {
    auto nextPing = std::chrono::steady_clock::now() + kStreamPing;
    std::vector<pollfd> polled;
    std::vector<std::uint64_t> ids;
    while (true) {
      // Rebuilt each round, with the wake descriptor at index 0; `ids` runs parallel to it.
      polled.assign(1, pollfd{wake, POLLIN, 0});
      ids.assign(1, 0);
      {
        std::lock_guard lock(mutex);
        if (stopping) return;
        for (const Stream* stream : streams) {
          if (!stream->suspended || stream->socket < 0) continue;
          // Asks for the client's closing of its side; poll reports POLLHUP and POLLERR unasked.
          polled.push_back(pollfd{stream->socket, POLLRDHUP, 0});
          ids.push_back(stream->id);
        }
      }
      const auto wait =
          std::chrono::duration_cast<std::chrono::milliseconds>(nextPing - std::chrono::steady_clock::now());
      // Clamped to 0 when the ping is overdue, as a negative timeout would make poll wait without
      // limit.
      const int ready = poll(polled.data(), polled.size(), static_cast<int>(std::max<long long>(wait.count(), 0)));
      if (ready < 0 && errno != EINTR) return;
      if (polled[0].revents & POLLIN) {
        std::uint64_t count = 0;
        // Resets the eventfd's counter; otherwise every later poll would return at once.
        [[maybe_unused]] const ssize_t read = ::read(wake, &count, sizeof count);
      }
      std::vector<MHD_Connection*> resume;
      {
        std::lock_guard lock(mutex);
        if (stopping) return;
        for (std::size_t i = 1; i < polled.size(); ++i) {
          if (!(polled[i].revents & (POLLRDHUP | POLLHUP | POLLERR))) continue;
          // The socket may be another one by now: only a stream still
          // waiting is still on it.
          for (Stream* stream : streams) {
            if (stream->id != ids[i] || !stream->suspended) continue;
            stream->hungUp = true;
            TakeOutOfWaiting(stream, resume);
          }
        }
        if (std::chrono::steady_clock::now() >= nextPing) {
          // Counted from now rather than from the missed time, so a long delay yields one ping and
          // not a burst.
          nextPing = std::chrono::steady_clock::now() + kStreamPing;
          for (Stream* stream : streams) {
            stream->pingDue = true;
            TakeOutOfWaiting(stream, resume);
          }
        }
      }
      Resume(resume);
    }
  }

  // Marks every stream as woken and resumes the waiting ones; each then fetches the event itself
  // in ReadStream, on the network thread.
  void EventsChanged() {
    std::vector<MHD_Connection*> resume;
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
      for (Stream* stream : streams) TakeOutOfWaiting(stream, resume);
    }
    Resume(resume);
  }

  void Stop() {
    std::vector<MHD_Connection*> resume;
    {
      std::lock_guard lock(mutex);
      // Makes Watch return and ReadStream end its stream, and keeps further streams from
      // suspending.
      stopping = true;
    }
    if (watcher.joinable()) {
      Wake();
      // Once joined, the watcher can no longer resume a connection while the daemon is being
      // stopped.
      watcher.join();
    }
    {
      // libmicrohttpd must not stop with a connection waiting; the streams
      // end as they resume.
      std::lock_guard lock(mutex);
      for (Stream* stream : streams) TakeOutOfWaiting(stream, resume);
    }
    Resume(resume);
    if (daemon) MHD_stop_daemon(daemon);
    daemon = nullptr;
  }
};

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Stops both threads before Impl is destroyed, since they hold plain pointers to it.
HttpServer::~HttpServer() { impl_->Stop(); }

std::uint16_t HttpServer::Port() const { return impl_->port; }

void HttpServer::EventsChanged() { impl_->EventsChanged(); }

// Opens the socket, then starts the daemon and the watcher. On failure it returns null with
// `error` set, for display to the user.
std::unique_ptr<HttpServer> HttpServer::Start(HttpServerSetup setup, std::string& error) {
  error.clear();
  auto impl = std::make_unique<Impl>();
  impl->setup = std::move(setup);
  // Made before the daemon, because a stream may call Wake as soon as requests are served.
  impl->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl->wake < 0) {
    error = std::string("Serveur impossible à ouvrir : ") + std::strerror(errno);
    return nullptr;
  }
  const int listening = Listen(impl->setup.address, impl->setup.port, error);
  if (listening < 0) return nullptr;
  impl->port = BoundPort(listening);

  // Suspending needs its own flag; without it libmicrohttpd does not allow MHD_suspend_connection.
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_ALLOW_SUSPEND_RESUME;
  flags |= MHD_is_feature_supported(MHD_FEATURE_EPOLL) == MHD_YES ? MHD_USE_EPOLL : MHD_USE_POLL;
  // Stays valid when the unique_ptr moves into the HttpServer, since the Impl itself does not
  // move.
  Impl* self = impl.get();
  impl->daemon = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &Impl::Access, self, MHD_OPTION_LISTEN_SOCKET, listening, MHD_OPTION_CONNECTION_LIMIT,
      kMaxConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, kMaxConnectionsPerAddress, MHD_OPTION_CONNECTION_TIMEOUT,
      kIdleTimeoutSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_URI_LOG_CALLBACK,
      &Impl::LogUri, self, MHD_OPTION_NOTIFY_COMPLETED, &Impl::Completed, self, MHD_OPTION_END);
  if (!impl->daemon) {
    close(listening);
    error = "Serveur HTTP impossible à démarrer sur le port " + std::to_string(impl->port);
    return nullptr;
  }
  // Started last, so the failure returns above leave no thread to join.
  impl->watcher = std::thread([self] { self->Watch(); });
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

}  // namespace kalivue
