// SPDX-License-Identifier: GPL-3.0-or-later
// Any request the remote's server may hand on: a method, a path and query, a
// few headers and a body, over a small folder tree with a link out of it.
// The Host is one the remote accepts, unless the input gives its own first;
// a flag byte adds a good token so that the calls behind it are reached too.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "remote/RemoteApi.h"
#include "remote/RemoteFolders.h"
#include "remote/RemotePairing.h"
#include "remote/RemoteSnapshot.h"
#include "remote/RemoteTokens.h"

namespace {

namespace fs = std::filesystem;
using namespace kalivue;

std::string& RootDir() {
  static std::string dir;
  return dir;
}

void RemoveRoot() {
  std::error_code ignored;
  fs::remove_all(RootDir(), ignored);
}

struct Remote {
  Remote() {
    std::string pattern = (fs::temp_directory_path() / "kalivue-fuzz-remote-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    RootDir() = pattern;
    std::atexit(RemoveRoot);
    const fs::path dir = pattern;
    for (const char* folder : {"root/2024/Noël", "root/2025/a/b", "root/.hidden", "outside"})
      fs::create_directories(dir / folder);
    fs::create_directory_symlink("../outside", dir / "root/out");
    fs::create_directory_symlink("2024", dir / "root/alias");
    RemoteState state;
    state.picture = "sapin.jpg";
    state.choices = {{"delay", "5"}};
    state.screens = {"HDMI-1"};
    snapshot.Publish(state);
    snapshot.PublishThumbnail("\xff\xd8\xff\xd9");
    token = tokens.Issue();
  }

  // Each attempt is a minute after the last: pairing is never slowed for
  // long, and codes expire now and then.
  std::chrono::steady_clock::time_point now{};
  RemoteSnapshot snapshot;
  RemotePairing pairing{[this] { return now += std::chrono::minutes(1); }};
  RemoteTokens tokens{RootDir() + "/tokens"};
  RemoteFolders folders{RootDir() + "/root"};
  RemoteApi api{snapshot, pairing, tokens, folders, {"localhost", "192.168.1.20"}, {}};
  std::string token;
};

// The next line of `bytes`, taken off it.
std::string_view Line(std::string_view& bytes) {
  const std::size_t end = bytes.find('\n');
  const std::string_view line = bytes.substr(0, end);
  bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Remote remote;
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const unsigned flags = static_cast<unsigned char>(bytes.front());
  bytes.remove_prefix(1);

  HttpRequest request;
  request.method = Line(bytes);
  const std::string_view target = Line(bytes);
  const std::size_t question = target.find('?');
  request.path = target.substr(0, question);
  if (question != std::string_view::npos) request.query = target.substr(question + 1);
  // Headers up to an empty line, as "name: value".
  for (int count = 0; count < 8 && !bytes.empty(); ++count) {
    const std::string_view line = Line(bytes);
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    request.headers.emplace_back(line.substr(0, colon), value);
  }
  request.body = bytes;
  if (flags & 1) request.headers.emplace_back("host", "localhost:8080");
  if (flags & 2) request.headers.emplace_back("authorization", "Bearer " + remote.token);

  const HttpResponse response = remote.api.Handle(request);
  if (response.status < 200 || response.status > 599) __builtin_trap();
  if (response.eventStream && response.status != 200) __builtin_trap();
  // Only the page and pairing are answered without the token.
  if (!(flags & 2) && response.status / 100 == 2 && request.path != "/" && request.path != "/api/pair")
    __builtin_trap();
  return 0;
}
