// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteApi.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "TempDir.h"
#include "remote/RemoteFolders.h"
#include "remote/RemotePage.h"
#include "remote/RemotePairing.h"
#include "remote/RemoteSnapshot.h"
#include "remote/RemoteTokens.h"

namespace kalivue {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Malformed text gives a null document, on which a lookup yields an undefined value and toString()
// an empty string, so a bad body shows up as a failed expectation, not as a crash.
QJsonDocument Parse(const std::string& body) { return QJsonDocument::fromJson(QByteArray::fromStdString(body)); }

// Joins a list into one text so that a failed comparison prints as a line by line difference. Each
// entry gets its own newline, so the root's empty path still counts: {"", "2024"} becomes
// "\n2024\n".
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The API over a folder tree of a few pictures' folders, a hidden one, a
// link to one of them and one out of the tree; the show records what it is
// asked.
class RemoteApiTest : public ::testing::Test {
 protected:
  RemoteApiTest() {
    for (const char* folder : {"Photos/2024/Noël", "Photos/2025", "Photos/.cache", "Secret"})
      fs::create_directories(dir / folder);
    // A relative link target is resolved from the folder the link is in, here Photos. "../Secret"
    // therefore leaves the root the API serves, while "2024" stays inside it.
    fs::create_directory_symlink("../Secret", dir / "Photos/out");
    fs::create_directory_symlink("2024", dir / "Photos/alias");
    RemoteState state;
    state.picture = "sapin.jpg";
    state.folder = "2024/Noël";
    state.choices = {{"delay", "10"}, {"shuffle", "true"}};
    state.screens = {"HDMI-1", "DP-2"};
    // The members are built before this body runs, so the snapshot can be published to here. Each
    // test starts with this state in force, and the choices test reads its delay, shuffle and
    // screens back.
    snapshot.Publish(state);
  }

  // Builds a request that passes the host and token checks by default, so that a test changes just
  // the one thing it is about. Header names are written in lower case.
  HttpRequest Request(std::string method, std::string path, std::string body = {}, bool withToken = true) {
    HttpRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = std::move(body);
    // The host stays the first header: the test of the accepted names overwrites headers[0].
    request.headers = {{"host", "192.168.1.20:8080"}};
    if (withToken) request.headers.emplace_back("authorization", "Bearer " + Token());
    return request;
  }

  // Issues the token on the first request that wants one and gives the same one afterwards. A test
  // that asks for no token leaves the store as it was.
  const std::string& Token() {
    if (token_.empty()) token_ = tokens.Issue();
    return token_;
  }

  HttpResponse Handle(const HttpRequest& request) { return api.Handle(request); }

  // The order of declaration matters: tokens and folders take their paths from dir, and api is
  // built from the four objects before it. Destruction runs the other way, so dir goes last.
  testing::TempDir dir;
  // The pairing's clock, which reads this field through the lambda. No test of this fixture moves
  // it, so a wait that a refused code starts is still running at the next request, however slow
  // the machine.
  std::chrono::steady_clock::time_point now{1h};
  RemoteSnapshot snapshot;
  RemotePairing pairing{[this] { return now; }};
  RemoteTokens tokens{dir / "tokens"};
  RemoteFolders folders{dir / "Photos"};
  // What the show was asked, in order: a command as its bare name ("next"), a choice as name=value
  // ("delay=3"), a folder as "open " and its full path.
  std::vector<std::string> calls;
  RemoteApi api{
      snapshot,
      pairing,
      tokens,
      folders,
      {"192.168.1.20", "frame.local", "localhost", "[fe80::1]"},
      {.command = [this](std::string_view name) { calls.push_back(std::string(name)); },
       .choose = [this](ChoiceKey key, std::string value) { calls.push_back(Choice(key).name + ("=" + value)); },
       .openFolder = [this](std::string path) { calls.push_back("open " + path); }}};

 private:
  // Empty until Token() is first called.
  std::string token_;
};

// Compares names exactly, case included, and gives the first match. A missing header and an empty
// one both come back as an empty string.
std::string HeaderOf(const HttpResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers)
    if (key == name) return value;
  return {};
}

TEST_F(RemoteApiTest, ThePageNeedsNoTokenAndMayNotBeFramedOrSniffed) {
  // A pairing code in the address must not change what is served: the page is the same with and
  // without it, and neither request carries a token.
  for (const char* query : {"", "pair=ABCD2345"}) {
    HttpRequest request = Request("GET", "/", {}, false);
    request.query = query;
    const HttpResponse page = Handle(request);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_EQ(page.body, RemotePageHtml());
    EXPECT_NE(HeaderOf(page, "Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);
    EXPECT_EQ(HeaderOf(page, "X-Content-Type-Options"), "nosniff");
  }
  EXPECT_EQ(Handle(Request("POST", "/")).status, 405);
}

TEST_F(RemoteApiTest, PairingGivesATokenOnceThatOpensTheApi) {
  const std::string code = pairing.CurrentCode();
  const std::string body = "{\"code\": \"" + code + "\"}";
  const HttpResponse paired = Handle(Request("POST", "/api/pair", body, false));
  ASSERT_EQ(paired.status, 200) << paired.body;
  const std::string token = Parse(paired.body)["token"].toString().toStdString();
  EXPECT_TRUE(tokens.Check(token));
  EXPECT_EQ(HeaderOf(paired, "Cache-Control"), "no-store");

  // Built without the fixture's token, so that the 200 can be owed to nothing but the token the
  // pairing gave.
  HttpRequest state = Request("GET", "/api/state", {}, false);
  state.headers.emplace_back("authorization", "Bearer " + token);
  EXPECT_EQ(Handle(state).status, 200);

  // The first pairing used the code up, so the same body is now refused with 401, and that failure
  // starts a one-second wait. As the clock stands still, the third try falls inside the wait and
  // gets 429 with the seconds left.
  const HttpResponse again = Handle(Request("POST", "/api/pair", body, false));
  EXPECT_EQ(again.status, 401);
  EXPECT_EQ(Parse(again.body)["error"].toString(), "code inconnu ou expiré");
  const HttpResponse slowed = Handle(Request("POST", "/api/pair", body, false));
  EXPECT_EQ(slowed.status, 429);
  EXPECT_EQ(HeaderOf(slowed, "Retry-After"), "1");
}

TEST_F(RemoteApiTest, EveryCallButThePageAndPairingNeedsAGoodToken) {
  struct Route {
    const char* method;
    const char* path;
    const char* body;
    int status;  // with the token
    // Text to find in the one call the show receives, or empty for a route that is not checked for
    // a call.
    const char* call;
  };
  // Gives the thumbnail route something to serve. The space after the second escape also ends it:
  // a hex digit in that place would be read as part of the escape.
  snapshot.PublishThumbnail("\xff\xd8 small jpeg");
  for (const Route& route : std::initializer_list<Route>{
           {"GET", "/api/state", "", 200, ""},
           {"GET", "/api/choices", "", 200, ""},
           {"GET", "/api/folders", "", 200, ""},
           {"GET", "/api/events", "", 200, ""},
           {"GET", "/api/thumbnail", "", 200, ""},
           {"POST", "/api/next", "", 204, "next"},
           {"POST", "/api/previous", "{}", 204, "previous"},
           {"POST", "/api/pause", "", 204, "pause"},
           {"POST", "/api/play", "", 204, "play"},
           {"POST", "/api/sleep", "", 204, "sleep"},
           {"POST", "/api/wake", "", 204, "wake"},
           {"PUT", "/api/choices/delay", "{\"value\": \"3\"}", 204, "delay=3"},
           {"PUT", "/api/folder", "{\"path\": \"2024/Noël\"}", 204, "/Photos/2024/Noël"},
       }) {
    SCOPED_TRACE(route.path);
    // An empty entry stands for no header at all and is answered "jeton manquant". A scheme
    // without a token, a wrong token and another scheme are each answered "jeton refusé".
    for (const char* authorization : {"", "Bearer", "Bearer wrong", "Basic abc"}) {
      HttpRequest request = Request(route.method, route.path, route.body, false);
      if (*authorization != '\0') request.headers.emplace_back("authorization", authorization);
      const HttpResponse refused = Handle(request);
      EXPECT_EQ(refused.status, 401) << authorization;
      EXPECT_EQ(Parse(refused.body)["error"].toString(), *authorization ? "jeton refusé" : "jeton manquant");
      EXPECT_FALSE(refused.eventStream);
    }
    // None of the four refusals may have reached the show. This holds for each route in turn
    // because the calls are cleared at the end of every round.
    EXPECT_TRUE(calls.empty());

    const HttpResponse answer = Handle(Request(route.method, route.path, route.body));
    EXPECT_EQ(answer.status, route.status) << answer.body;
    EXPECT_EQ(HeaderOf(answer, "Cache-Control"), "no-store");
    EXPECT_EQ(HeaderOf(answer, "X-Content-Type-Options"), "nosniff");
    // The text is searched for, not compared whole, since the folder's call holds the path of the
    // temporary folder: "open <dir>/Photos/2024/Noël" contains "/Photos/2024/Noël".
    if (*route.call != '\0') {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_NE(calls[0].find(route.call), std::string::npos) << calls[0];
    }
    calls.clear();
  }
  const HttpResponse events = Handle(Request("GET", "/api/events"));
  EXPECT_TRUE(events.eventStream);
  EXPECT_EQ(events.contentType, "text/event-stream");
  EXPECT_EQ(Handle(Request("GET", "/api/thumbnail")).body, "\xff\xd8 small jpeg");
  EXPECT_EQ(Handle(Request("GET", "/api/state")).body, snapshot.StateJson());
}

TEST_F(RemoteApiTest, FolderPathsLeadToTheFolderAsTheRootNamesIt) {
  // The empty path is the root itself and gets no trailing slash. The link "alias" is opened under
  // its own name and not as the 2024 it points to, so the show sees the path the client chose.
  for (const char* path : {"", "2025", "alias"}) {
    EXPECT_EQ(Handle(Request("PUT", "/api/folder", "{\"path\": \"" + std::string(path) + "\"}")).status, 204);
  }
  const std::string root = dir / "Photos";
  EXPECT_EQ(calls, (std::vector<std::string>{"open " + root, "open " + root + "/2025", "open " + root + "/alias"}));
}

// Nothing another site's page or a careless request sends gets further than
// its answer: the show is asked nothing.
TEST_F(RemoteApiTest, BadRequestsAreRefusedAndChangeNothing) {
  struct Bad {
    HttpRequest request;
    int status;
  };
  // Puts the header before those already there. A changed host thus comes ahead of the good one,
  // which stays in the request, and the cases below expect the refusal all the same.
  const auto with = [](HttpRequest request, const char* name, const char* value) {
    request.headers.insert(request.headers.begin(), {name, value});
    return request;
  };
  // Takes out every header of that name, so that a request can arrive with no host at all.
  const auto without = [](HttpRequest request, const char* name) {
    std::erase_if(request.headers, [&](const auto& header) { return header.first == name; });
    return request;
  };
  const std::string next = "/api/next";
  fs::create_directory(dir / "Photos/2025/film");
  // A path that exists but is a file, for the case that expects 404. The temporary stream is
  // closed at the end of the statement, so the file is complete before any request.
  std::ofstream(dir / "Photos/2025/photo.jpg") << "jpeg";
  const std::vector<Bad> cases{
      {without(Request("POST", next), "host"), 400},
      {with(Request("POST", next), "host", "evil.example:8080"), 403},
      {with(Request("POST", next), "host", "192.168.1.20.evil.example"), 403},
      {with(Request("POST", next), "host", "192.168.1.20:80:80"), 403},
      {with(Request("POST", next), "host", "192.168.1.20:port"), 403},
      {with(Request("POST", next), "host", "[fe80::1"), 403},
      {with(Request("POST", next), "host", ":8080"), 403},
      {with(Request("POST", next), "origin", "http://evil.example"), 403},
      {with(Request("POST", next), "origin", "http://192.168.1.20"), 403},
      {with(Request("POST", next), "origin", "https://192.168.1.20:8080"), 403},
      {with(Request("POST", next), "origin", "null"), 403},
      {with(Request("POST", next), "origin", ""), 403},
      {Request("OPTIONS", next), 405},
      {Request("GET", next), 405},
      {Request("POST", "/api/state"), 405},
      {Request("POST", "/api/stop"), 404},
      {Request("POST", "/api/"), 404},
      {Request("POST", "/api/next/"), 404},
      {Request("GET", "/index.html"), 404},
      {Request("POST", next, "{\"a\": "), 400},
      {Request("POST", next, "[]"), 400},
      {Request("POST", next, "\"next\""), 400},
      {Request("POST", next, "{\"pad\": \"" + std::string(5000, 'x') + "\"}"), 413},
      {Request("POST", "/api/pair", "{\"code\": 12345678}", false), 400},
      {Request("POST", "/api/pair", "", false), 400},
      {Request("PUT", "/api/choices/volume", "{\"value\": \"3\"}"), 404},
      {Request("PUT", "/api/choices/", "{\"value\": \"3\"}"), 404},
      {Request("PUT", "/api/choices/delay", "{\"value\": 3}"), 400},
      {Request("PUT", "/api/choices/delay", "{\"val\": \"3\"}"), 400},
      {Request("PUT", "/api/choices/delay", "{\"value\": \"0\"}"), 400},
      {Request("PUT", "/api/choices/delay", "{\"value\": \"7\"}"), 400},  // a delay, but not one offered
      {Request("PUT", "/api/choices/shuffle", "{\"value\": \"yes\"}"), 400},
      {Request("PUT", "/api/choices/transition", "{\"value\": \"23\"}"), 400},
      {Request("PUT", "/api/choices/screen", "{\"value\": \"VGA-1\"}"), 400},
      {Request("PUT", "/api/choices/awake", "{\"value\": \"25:00-26:00\"}"), 400},
      {Request("PUT", "/api/choices/delay", "{\"value\": \"3\\u0000\"}"), 400},
      {Request("PUT", "/api/folder", "{\"path\": [\"2024\"]}"), 400},
      {Request("PUT", "/api/folder", "{}"), 400},
      {Request("PUT", "/api/folder", "{\"path\": \"..\"}"), 400},
      {Request("PUT", "/api/folder", "{\"path\": \"2024/../../Secret\"}"), 400},
      {Request("PUT", "/api/folder", "{\"path\": \"./2024\"}"), 400},
      {Request("PUT", "/api/folder", "{\"path\": \"2024//Noël\"}"), 400},
      {Request("PUT", "/api/folder", "{\"path\": \"2024/\"}"), 400},
      {Request("PUT", "/api/folder", "{\"path\": \".cache\"}"), 400},
      {Request("PUT", "/api/folder", "{\"path\": \"" + (dir / "Photos/2024") + "\"}"), 400},
      {Request("PUT", "/api/folder", "{\"path\": \"2024\\u0000\"}"), 400},
      {Request("PUT", "/api/folder", "{\"path\": \"out\"}"), 404},
      {Request("PUT", "/api/folder", "{\"path\": \"2026\"}"), 404},
      {Request("PUT", "/api/folder", "{\"path\": \"2025/photo.jpg\"}"), 404},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const HttpResponse answer = Handle(cases[i].request);
    EXPECT_EQ(answer.status, cases[i].status) << "case " << i << ": " << answer.body;
    // A refusal is also JSON with a message the page can show, whatever its status.
    EXPECT_FALSE(Parse(answer.body)["error"].toString().isEmpty()) << "case " << i;
    // rfind with position 0 tests the start of the name alone, so npos means that it does not
    // begin with "Access-Control". Without such headers a browser does not let a page of another
    // origin read the answer.
    for (const auto& [name, value] : answer.headers) EXPECT_EQ(name.rfind("Access-Control", 0), std::string::npos);
  }
  // calls.front() is evaluated only when the expectation fails, that is when there is a call to
  // show. On an empty vector it would be undefined behaviour.
  EXPECT_TRUE(calls.empty()) << calls.front();
  EXPECT_FALSE(Handle(Request("GET", "/api/events", "", false)).eventStream);
}

TEST_F(RemoteApiTest, TheMachinesOwnNamesAndItsOwnPagesAreAccepted) {
  for (const char* host :
       {"192.168.1.20:8080", "192.168.1.20", "FRAME.local:8080", "localhost", "[fe80::1]:8080", "[FE80::1]"}) {
    HttpRequest request = Request("POST", "/api/next");
    // Replaces the fixture's host, then names the same host as the origin, as a browser does for a
    // page this machine served. The port may be left out, and case does not matter: "FRAME.local"
    // matches "frame.local".
    request.headers[0].second = host;
    request.headers.emplace_back("origin", std::string("http://") + host);
    EXPECT_EQ(Handle(request).status, 204) << host;
  }
  // One call for each of the six hosts, so each request reached the show and was not merely
  // answered.
  EXPECT_EQ(calls.size(), 6u);
}

TEST_F(RemoteApiTest, ChoicesComeFromTheShowsTableWithTheValuesInForce) {
  const HttpResponse answer = Handle(Request("GET", "/api/choices"));
  const QJsonArray list = Parse(answer.body).array();
  // Every choice but where the remote itself listens.
  ASSERT_EQ(list.size(), qsizetype(kChoiceCount) - 1) << answer.body;
  // Looked up by key so that the test does not depend on the order of the list. A missing key
  // gives an empty object, which fails the expectations below without stopping the test.
  std::map<QString, QJsonObject> byKey;
  for (const QJsonValue& choice : list) {
    byKey[choice["key"].toString()] = choice.toObject();
    // In Qt's menu texts an ampersand marks the shortcut letter, and it would appear as a stray
    // character on a web page.
    EXPECT_FALSE(choice["caption"].toString().contains('&')) << choice["caption"].toString().toStdString();
    EXPECT_FALSE(choice["caption"].toString().isEmpty());
    for (const QJsonValue& value : choice["values"].toArray())
      EXPECT_FALSE(value["caption"].toString().contains('&')) << value["caption"].toString().toStdString();
  }

  const QJsonObject delay = byKey["delay"];
  EXPECT_EQ(delay["caption"].toString(), "Délai");
  EXPECT_EQ(delay["value"].toString(), "10");
  EXPECT_FALSE(delay["free"].toBool());
  // Whole objects are compared, so an extra member in an offered value would fail too.
  EXPECT_EQ(delay["values"][0].toObject(), (QJsonObject{{"value", "3"}, {"caption", "Délai 3 s"}}));

  const QJsonObject shuffle = byKey["shuffle"];
  EXPECT_EQ(shuffle["caption"].toString(), "Ordre aléatoire");
  EXPECT_EQ(shuffle["value"].toString(), "true");
  EXPECT_EQ(shuffle["values"][0]["value"].toString(), "false");
  EXPECT_EQ(shuffle["values"][1]["value"].toString(), "true");
  EXPECT_EQ(byKey["fill"]["values"][1]["value"].toString(), "blur");

  QStringList screens;
  // The values offered for the screen are an empty one, then the screens of the published state in
  // their order.
  for (const QJsonValue& value : byKey["screen"]["values"].toArray()) screens << value["value"].toString();
  EXPECT_EQ(screens, (QStringList{"", "HDMI-1", "DP-2"}));

  // The fixture publishes no value for this choice, so its value in force comes back as an empty
  // string.
  EXPECT_TRUE(byKey["awake"]["free"].toBool());
  EXPECT_EQ(byKey["awake"]["value"].toString(), "");

  // The values offered are taken back, the free ones as their syntax allows.
  for (const char* body : {"{\"value\": \"DP-2\"}", "{\"value\": \"\"}"})
    EXPECT_EQ(Handle(Request("PUT", "/api/choices/screen", body)).status, 204);
  EXPECT_EQ(Handle(Request("PUT", "/api/choices/transition", "{\"value\": \"22\"}")).status, 204);
  EXPECT_EQ(Handle(Request("PUT", "/api/choices/awake", "{\"value\": \"mon-fri 07:00-22:00\"}")).status, 204);
  // "0" is good here though the delay refuses it with 400: each choice judges its own values.
  EXPECT_EQ(Handle(Request("PUT", "/api/choices/clipLength", "{\"value\": \"0\"}")).status, 204);
  EXPECT_EQ(calls, (std::vector<std::string>{"screen=DP-2", "screen=", "transition=22", "awake=mon-fri 07:00-22:00",
                                             "clipLength=0"}));
}

TEST_F(RemoteApiTest, FoldersAreListedOnceEachInsideTheRoot) {
  // Makes 2025/a/b and so on down to j, eleven levels below the root. With 2025 as the first
  // level, g is the eighth and the last one listed; h, i and j are left out.
  std::string deep = dir / "Photos/2025";
  for (char c = 'a'; c <= 'j'; ++c) deep += std::string("/") + c;
  fs::create_directories(deep);
  // A space sorts before a slash, so sorting the plain paths would put "2024 b" between "2024" and
  // "2024/Noël". The expected list keeps a folder's children right after it. It also lacks the
  // hidden folder and both links, so 2024 is not listed a second time as "alias".
  fs::create_directory(dir / "Photos/2024 b");
  const HttpResponse answer = Handle(Request("GET", "/api/folders"));
  std::vector<std::string> listed;
  for (const QJsonValue& folder : Parse(answer.body)["folders"].toArray())
    listed.push_back(folder.toString().toStdString());
  // Eight levels below the root at most.
  EXPECT_EQ(Lines(listed), Lines({"", "2024", "2024/Noël", "2024 b", "2025", "2025/a", "2025/a/b", "2025/a/b/c",
                                  "2025/a/b/c/d", "2025/a/b/c/d/e", "2025/a/b/c/d/e/f", "2025/a/b/c/d/e/f/g"}));
  // A root that does not exist still lists itself, as the empty path.
  EXPECT_EQ(RemoteFolders(dir / "nowhere").List(), std::vector<std::string>{""});
}

TEST(RemoteSnapshotTest, EachChangeIsANewEventAndIsTold) {
  RemoteSnapshot snapshot;
  int told = 0;
  snapshot.OnChange([&] { ++told; });
  // There is an event to read before anything is published, so a client that connects early gets a
  // state at once.
  const StateEvent first = snapshot.LatestEvent();
  EXPECT_EQ(Parse(first.data)["state"].toString(), "running");

  RemoteState state;
  state.picture = "plage \"été\".jpg";
  state.canSleep = true;
  state.choices = {{"delay", "5"}};
  snapshot.Publish(state);
  const StateEvent second = snapshot.LatestEvent();
  EXPECT_GT(second.number, first.number);
  // In an event stream a newline ends the data field, so the JSON has to stay on one line.
  EXPECT_EQ(second.data.find('\n'), std::string::npos);
  const QJsonDocument json = Parse(second.data);
  EXPECT_EQ(json["picture"].toString(), "plage \"été\".jpg");
  EXPECT_TRUE(json["canSleep"].toBool());
  EXPECT_EQ(json["choices"]["delay"].toString(), "5");
  EXPECT_EQ(json["folder"].toString(), "");

  // Publishing an equal state makes no new event: the number stays as it was.
  snapshot.Publish(state);
  EXPECT_EQ(snapshot.LatestEvent().number, second.number);
  snapshot.PublishThumbnail("jpeg");
  EXPECT_EQ(snapshot.Thumbnail(), "jpeg");
  // Once for the first Publish and once for the thumbnail. The repeated state is not told.
  EXPECT_EQ(told, 2);
}

}  // namespace
}  // namespace kalivue
