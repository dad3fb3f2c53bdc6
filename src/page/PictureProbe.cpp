// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/PictureProbe.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "pictures/MeasurePicture.h"

namespace kalivue {
namespace {

// Looks kept: the pictures about to be shown and the last few shown.
constexpr size_t kKeptLooks = 16;
// Asks not yet looked at; older ones give way (a stuck thread).
constexpr size_t kQueuedAsks = 64;
// How long the probe's end waits for a look under way.
constexpr std::chrono::milliseconds kLeaveBehind{500};

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  bool operator==(const Identity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

}  // namespace

PictureSize ProbedPicture::Size() const {
  if (error) std::rethrow_exception(error);
  return size;
}

struct PictureProbe::Shared {
  struct Look {
    ProbedPicture picture;
    std::optional<Identity> identity;  // of the file whose header was read
    std::uint64_t done = 0;            // the last ask it answers
    std::uint64_t used = 0;            // for keeping the recent ones
  };

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::function<void()> answered;
  Measure measure;
  std::deque<Ticket> asks;
  std::unordered_map<std::string, Look> looks;
  std::uint64_t lastTicket = 0;
  std::optional<Clock::time_point> busySince;  // a look under way
  bool stop = false;

  void Run();
  ProbedPicture LookAt(const std::string& path, const std::optional<Look>& before,
                       std::optional<Identity>& identity) const;
  void Keep(const Ticket& ticket, ProbedPicture picture, std::optional<Identity> identity);
};

ProbedPicture PictureProbe::Shared::LookAt(const std::string& path, const std::optional<Look>& before,
                                           std::optional<Identity>& identity) const {
  ProbedPicture picture;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    picture.gone = true;
  } else {
    identity = Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    if (before && before->identity == identity) return before->picture;
  }
  try {
    picture.size = measure(path);
  } catch (...) {
    picture.error = std::current_exception();
  }
  // A file removed between the two looks is gone too.
  if (!picture.gone && picture.error && ::stat(path.c_str(), &st) != 0) picture.gone = true;
  return picture;
}

void PictureProbe::Shared::Keep(const Ticket& ticket, ProbedPicture picture, std::optional<Identity> identity) {
  Look& look = looks[ticket.path];
  look.picture = std::move(picture);
  look.identity = identity;
  look.done = std::max(look.done, ticket.number);
  look.used = ticket.number;
  if (looks.size() > kKeptLooks) {
    auto oldest = std::min_element(looks.begin(), looks.end(),
                                   [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    looks.erase(oldest);
  }
}

void PictureProbe::Shared::Run() {
  std::unique_lock lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return stop || !asks.empty(); });
    if (stop) return;
    const Ticket ticket = std::move(asks.front());
    asks.pop_front();
    std::optional<Look> before;
    if (const auto found = looks.find(ticket.path); found != looks.end()) before = found->second;
    busySince = Clock::now();
    lock.unlock();
    std::optional<Identity> identity;
    ProbedPicture picture = LookAt(ticket.path, before, identity);
    lock.lock();
    busySince.reset();
    if (stop) {
      changed.notify_all();
      return;
    }
    Keep(ticket, std::move(picture), identity);
    changed.notify_all();
    if (answered) answered();
  }
}

PictureProbe::PictureProbe(std::function<void()> answered, Measure measure) : shared_(std::make_shared<Shared>()) {
  shared_->answered = std::move(answered);
  shared_->measure = measure ? std::move(measure) : Measure(MeasurePicture);
  std::thread([shared = shared_] { shared->Run(); }).detach();
}

PictureProbe::~PictureProbe() {
  std::unique_lock lock(shared_->mutex);
  shared_->stop = true;
  shared_->answered = nullptr;
  shared_->changed.notify_all();
  // A look under way ends first, so that the header reader is not used after
  // its owner has gone; one stuck on a mount that stopped answering is left
  // behind.
  shared_->changed.wait_for(lock, kLeaveBehind, [this] { return !shared_->busySince; });
}

PictureProbe::Ticket PictureProbe::Ask(const std::string& path) {
  const std::lock_guard lock(shared_->mutex);
  Ticket ticket{++shared_->lastTicket, path};
  auto& asks = shared_->asks;
  // One look answers every ask of the same file made before it starts.
  const auto queued = std::find_if(asks.begin(), asks.end(), [&](const Ticket& asked) { return asked.path == path; });
  if (queued != asks.end()) {
    queued->number = ticket.number;
  } else {
    if (asks.size() >= kQueuedAsks) asks.pop_front();
    asks.push_back(ticket);
  }
  shared_->changed.notify_all();
  return ticket;
}

std::optional<ProbedPicture> PictureProbe::Answer(const Ticket& ticket, Clock::duration wait) const {
  std::unique_lock lock(shared_->mutex);
  const auto answered = [&] {
    const auto found = shared_->looks.find(ticket.path);
    return found != shared_->looks.end() && found->second.done >= ticket.number;
  };
  const Clock::time_point now = Clock::now();
  Clock::time_point until = now + wait;
  // A look stuck for longer than we would wait: no more waiting on it.
  if (shared_->busySince && now - *shared_->busySince > wait) until = now;
  if (!shared_->changed.wait_until(lock, until, answered)) return std::nullopt;
  return shared_->looks.at(ticket.path).picture;
}

}  // namespace kalivue
