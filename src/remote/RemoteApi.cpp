// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteApi.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include "remote/RemoteChoices.h"
#include "remote/RemoteFolders.h"
#include "remote/RemotePage.h"
#include "remote/RemotePairing.h"
#include "remote/RemoteSnapshot.h"
#include "remote/RemoteTokens.h"

namespace kalivue {
namespace {

// Turns one HTTP request into one response, for the remote's page and its JSON API. Handle lets
// Route choose the answer, then adds the common headers to it. Route goes from cheap refusals to
// actions: host, origin, size, path and method come first, then the token, then the body's
// contents. A client without a token posts a code to "pair" and sends the token it gets with its
// other API calls; the page itself needs none. Reads are answered from the snapshot and the folder
// list, while changes leave through the callbacks in show_.
constexpr const char* kJson = "application/json; charset=utf-8";
constexpr std::string_view kApi = "/api/";
// Names accepted after "/api/" as POST commands. Route hands them unchanged to show_.command, so a
// name added here is routed without further code.
constexpr std::array<std::string_view, 6> kCommands{"next", "previous", "pause", "play", "sleep", "wake"};

std::string Lower(std::string_view text) {
  std::string lower(text);
  // tolower is undefined for negative values, which bytes above 127 are where char is signed.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The name of a Host header ("name", "name:port", "[v6]", "[v6]:port"), in
// lower case; nothing when it is none of these.
std::optional<std::string> HostName(std::string_view host) {
  std::string_view name, port;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // "[::1]:8080" gives the name "::1" and leaves ":8080" as the port.
    name = host.substr(1, close - 1);
    port = host.substr(close + 1);
  } else {
    const std::size_t colon = host.find(':');
    // Two colons outside brackets, as in "::1", would leave the split between name and port
    // ambiguous.
    if (colon != std::string_view::npos && host.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    name = host.substr(0, colon);
    port = colon == std::string_view::npos ? std::string_view() : host.substr(colon);
  }
  if (!port.empty()) {
    port.remove_prefix(1);  // ':'
    // A colon with nothing after it is refused. Only the form of the port matters here, as the
    // caller gets the name alone.
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
  }
  if (name.empty()) return std::nullopt;
  return Lower(name);
}

HttpResponse Answer(int status, std::string contentType = {}, std::string body = {}) {
  HttpResponse response;
  response.status = status;
  response.contentType = std::move(contentType);
  response.body = std::move(body);
  return response;
}

HttpResponse Json(int status, const QJsonDocument& document) {
  return Answer(status, kJson, document.toJson(QJsonDocument::Compact).toStdString());
}

HttpResponse Error(int status, const std::string& reason) {
  return Json(status, QJsonDocument(QJsonObject{{"error", QString::fromStdString(reason)}}));
}

HttpResponse NoContent() { return Answer(204); }

HttpResponse WrongMethod(const char* allowed) {
  HttpResponse response = Error(405, "méthode non permise");
  response.headers.emplace_back("Allow", allowed);
  return response;
}

// The body as a JSON object (an empty body is an empty object); nothing, with
// `why` set, when it is not one.
std::optional<QJsonObject> BodyObject(const std::string& body, std::string& why) {
  // Lets commands be posted without a body.
  if (body.empty()) return QJsonObject();
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
  if (error.error != QJsonParseError::NoError) {
    why = "JSON illisible";
    return std::nullopt;
  }
  // Valid JSON such as "[1]" parses but has no fields to look up.
  if (!document.isObject()) {
    why = "objet JSON attendu";
    return std::nullopt;
  }
  return document.object();
}

// The value of a "Bearer" Authorization header; empty for any other.
std::string_view BearerToken(std::string_view authorization) {
  constexpr std::string_view kScheme = "bearer ";
  // The scheme matches in any letter case, while the token keeps its own. A header with nothing
  // after "Bearer " yields an empty token.
  if (authorization.size() <= kScheme.size() || Lower(authorization.substr(0, kScheme.size())) != kScheme) return {};
  authorization.remove_prefix(kScheme.size());
  while (!authorization.empty() && authorization.front() == ' ') authorization.remove_prefix(1);
  while (!authorization.empty() && authorization.back() == ' ') authorization.remove_suffix(1);
  // The view points into the caller's text, so that string must outlive the result; Route keeps it
  // in a local variable.
  return authorization;
}

// Tells a header sent with an empty value from one not sent. Names are compared without folding
// case, so pass them as the request stores them.
bool HasHeader(const HttpRequest& request, std::string_view name) {
  return std::any_of(request.headers.begin(), request.headers.end(),
                     [name](const auto& header) { return header.first == name; });
}

}  // namespace

RemoteApi::RemoteApi(RemoteSnapshot& snapshot, RemotePairing& pairing, RemoteTokens& tokens,
                     const RemoteFolders& folders, std::vector<std::string> allowedHosts, RemoteShow show)
    : snapshot_(snapshot), pairing_(pairing), tokens_(tokens), folders_(folders), show_(std::move(show)) {
  for (const std::string& host : allowedHosts) {
    std::string_view name = host;
    // HostName strips the brackets from the header, so "[::1]" must be stored as "::1" to match.
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    if (!name.empty()) allowedHosts_.push_back(Lower(name));
  }
}

bool RemoteApi::HostAllowed(std::string_view host) const {
  const std::optional<std::string> name = HostName(host);
  return name && std::find(allowedHosts_.begin(), allowedHosts_.end(), *name) != allowedHosts_.end();
}

HttpResponse RemoteApi::Handle(const HttpRequest& request) const {
  HttpResponse response = Route(request);
  // Added after Route returns, so refusals carry these headers too.
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.headers.emplace_back("Cache-Control", "no-store");
  if (request.path == "/" && response.status == 200) {
    response.headers.emplace_back("Content-Security-Policy",
                                  "default-src 'self'; img-src 'self' blob:; style-src 'self' 'unsafe-inline'; "
                                  "script-src 'self' 'unsafe-inline'; connect-src 'self'; frame-ancestors 'none'");
    // The pairing code may be in the page's address.
    response.headers.emplace_back("Referrer-Policy", "no-referrer");
  }
  return response;
}

HttpResponse RemoteApi::Route(const HttpRequest& request) const {
  // A page of another site, even one reaching this machine by a name of its
  // own, is refused before anything is read.
  const std::string host = request.Header("host");
  if (host.empty()) return Error(400, "hôte manquant");
  if (!HostAllowed(host)) return Error(403, "hôte refusé");
  if (HasHeader(request, "origin") && Lower(request.Header("origin")) != "http://" + Lower(host))
    return Error(403, "origine refusée");
  if (request.method == "OPTIONS") return WrongMethod("GET, POST, PUT");
  if (request.body.size() > kLargestBody) return Error(413, "requête trop grande");

  const std::string& path = request.path;
  const std::string& method = request.method;
  if (path == "/") {
    if (method != "GET") return WrongMethod("GET");
    const std::string_view page = RemotePageHtml();
    return Answer(200, "text/html; charset=utf-8", std::string(page));
  }
  // The path is compared still escaped, so "/api/%73tate" is not "state". "/api" without its final
  // slash fails here, and "/api/" leaves an empty name that the chain below refuses.
  if (path.compare(0, kApi.size(), kApi) != 0) return Error(404, "chemin inconnu");
  const std::string name = path.substr(kApi.size());

  // Stays null except for "choices/..." paths; further down, a non-null value is what selects the
  // branch that sets a choice.
  const ShowChoice* choice = nullptr;
  const char* expected = nullptr;
  // Settles the method for each name before the token is checked, so an unknown name gets 404 and
  // a wrong method 405 even without a token.
  if (name == "pair" || std::find(kCommands.begin(), kCommands.end(), name) != kCommands.end()) expected = "POST";
  else if (name == "state" || name == "choices" || name == "folders" || name == "events" || name == "thumbnail")
    expected = "GET";
  else if (name == "folder") expected = "PUT";
  else if (name.rfind("choices/", 0) == 0) {
    choice = RemoteChoices::Find(name.substr(std::string_view("choices/").size()));
    if (choice == nullptr) return Error(404, "choix inconnu");
    expected = "PUT";
  } else return Error(404, "chemin inconnu");
  if (method != expected) return WrongMethod(expected);

  std::string why;
  // A failed parse is only remembered here, so that a caller without a valid token gets 401 rather
  // than a remark on its JSON. A body sent with GET is ignored.
  const std::optional<QJsonObject> body = method == "GET" ? QJsonObject() : BodyObject(request.body, why);

  // Must come before the token check, since a client that is pairing has no token yet.
  if (name == "pair") {
    if (!body) return Error(400, why);
    const QJsonValue code = body->value("code");
    if (!code.isString()) return Error(400, "code attendu");
    const RemotePairing::Attempt attempt = pairing_.TryPair(code.toString().toStdString());
    if (attempt.outcome == RemotePairing::Outcome::Slowed) {
      HttpResponse response = Error(429, "trop d'essais, réessayez dans un moment");
      response.headers.emplace_back("Retry-After", std::to_string(attempt.retryAfter.count()));
      return response;
    }
    if (attempt.outcome == RemotePairing::Outcome::Refused) return Error(401, "code inconnu ou expiré");
    // Reached by any outcome other than Slowed and Refused. A new refusing outcome would need its
    // own return above, or it would be given a token.
    return Json(200, QJsonDocument(QJsonObject{{"token", QString::fromStdString(tokens_.Issue())}}));
  }

  const std::string authorization = request.Header("authorization");
  // A header with another scheme reaches Check as an empty token.
  if (authorization.empty() || !tokens_.Check(BearerToken(authorization))) {
    HttpResponse response = Error(401, authorization.empty() ? "jeton manquant" : "jeton refusé");
    response.headers.emplace_back("WWW-Authenticate", "Bearer");
    return response;
  }
  if (!body) return Error(400, why);

  if (name == "state") return Answer(200, kJson, snapshot_.StateJson());
  if (name == "events") {
    // The body stays empty; the flag makes the server keep the connection open and send the events
    // itself.
    HttpResponse stream = Answer(200, "text/event-stream");
    stream.eventStream = true;
    return stream;
  }
  if (name == "thumbnail") {
    std::string jpeg = snapshot_.Thumbnail();
    if (jpeg.empty()) return Error(404, "aucune image");
    return Answer(200, "image/jpeg", std::move(jpeg));
  }
  if (name == "choices") return Answer(200, kJson, RemoteChoices::Json(snapshot_.State()));
  if (name == "folders") {
    QJsonArray folders;
    for (const std::string& folder : folders_.List()) folders.append(QString::fromStdString(folder));
    return Json(200, QJsonDocument(QJsonObject{{"folders", folders}}));
  }
  if (choice != nullptr) {
    const QJsonValue value = body->value("value");
    if (!value.isString()) return Error(400, "valeur attendue");
    const std::string text = value.toString().toStdString();
    // An empty refusal means the value is accepted. It is judged against the current state before
    // the callback runs.
    const std::string refusal = RemoteChoices::Refusal(*choice, text, snapshot_.State());
    if (!refusal.empty()) return Error(400, refusal);
    // Calling an empty std::function throws, so each callback is tested first; without one the
    // request still gets 204.
    if (show_.choose) show_.choose(choice->key, text);
    return NoContent();
  }
  if (name == "folder") {
    const QJsonValue folder = body->value("path");
    if (!folder.isString()) return Error(400, "chemin attendu");
    RemoteFolders::Resolved resolved = folders_.Resolve(folder.toString().toStdString());
    // 200 marks success here; any other status goes to the client as it is, with its message.
    if (resolved.status != 200) return Error(resolved.status, resolved.error);
    if (show_.openFolder) show_.openFolder(std::move(resolved.absolute));
    return NoContent();
  }
  // The other names have all returned by now, leaving those in kCommands. A name added to the
  // method chain without a branch above would end up here as a command.
  if (show_.command) show_.command(name);
  return NoContent();
}

}  // namespace kalivue
