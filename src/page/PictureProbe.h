// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pictures/Picture.h"

namespace kalivue {

// What a look at one picture file found.
struct ProbedPicture {
  // No regular file by that name (any more): removed, renamed, a folder, a
  // pipe, a link that leads nowhere.
  bool gone = false;
  PictureSize size;
  // What reading its header threw (always set when gone): rethrown by Size.
  std::exception_ptr error;

  PictureSize Size() const;
};

// Looks at pictures (is the file still there, its header) on a thread of its
// own, so that a folder on a mount that stops answering holds up that thread
// and never the show screen. Each Ask looks again (a stat); the header is
// read again only when the file changed since. The probe's end waits a
// moment for a look under way, never longer: a thread stuck in the kernel is
// left behind.
class PictureProbe {
 public:
  using Measure = std::function<PictureSize(const std::string& path)>;
  using Clock = std::chrono::steady_clock;
  struct Ticket {
    std::uint64_t number = 0;
    std::string path;
  };

  // `answered` runs on the probe's thread after each look: it may only post.
  explicit PictureProbe(std::function<void()> answered = {}, Measure measure = {});
  ~PictureProbe();
  PictureProbe(const PictureProbe&) = delete;
  PictureProbe& operator=(const PictureProbe&) = delete;

  // Asks for a fresh look at `path`; does not wait.
  Ticket Ask(const std::string& path);
  // The look the ticket asked for, waiting for it at most `wait`; none when
  // it has not come by then. While a look has been stuck longer than `wait`,
  // returns at once.
  std::optional<ProbedPicture> Answer(const Ticket& ticket, Clock::duration wait) const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace kalivue
