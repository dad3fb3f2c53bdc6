// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QImage>
#include <QSize>
#include <QString>

namespace kalivue {

// Where a clip's bytes are: a whole file, or a slice of one (the clip a
// Motion Photo carries after its JPEG).
struct ClipSource {
  std::string path;  // the file system's bytes
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // 0: up to the end of the file
};

// How a clip plays; each may change while it plays, but muted is best
// known at the open, as a muted clip then decodes no audio at all.
struct ClipSettings {
  bool muted = false;
  bool loop = false;
  int lengthSeconds = 0;  // ends after this long played, loops included; 0: never
  // Passed to mpv as they are, after ours (ao=pcm for tests, ...).
  std::vector<std::pair<std::string, std::string>> extra;
};

// "key=value,key=value" as a list of mpv options; items without '=' are
// dropped.
std::vector<std::pair<std::string, std::string>> ParseClipOptions(std::string_view text);

// One clip played by libmpv, drawn by its software renderer into 32-bit
// images of exactly the size asked for (the container's rotation applied).
// It opens paused on its first frame, plays on Play, rests on its last frame
// at the end (played there, it ends again at once), and goes back to its
// start on Rewind.
//
// Threads: Open runs on a worker's thread and blocks until the first frame
// has come, the timeout has passed or `cancel` is set. Every other member
// function may be called from any thread and never blocks: a thread of the
// clip's own renders each new frame when mpv says one is due, keeps the
// latest for TakeFrame, and tells the sink, one call per frame taken. The
// sink runs on that thread, under a lock that SetSink takes: it must only
// post. The destructor hands mpv to that thread, which frees it; a clip on
// a share that stopped answering holds nothing else.
class ClipPlayback {
 public:
  struct Opened {
    std::unique_ptr<ClipPlayback> playback;  // null when the clip gave no frame
    QImage first;                            // its first frame; null with playback
    QString error;                           // why not, in French; empty when cancelled
    bool sound = false;                      // it has audio, and plays it
  };
  // Told by the clip's thread: a frame to take, or the end reached.
  using Sink = std::function<void()>;

  static Opened Open(const ClipSource& source, QSize size, const ClipSettings& settings,
                     const std::atomic<bool>* cancel = nullptr,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
  ~ClipPlayback();
  ClipPlayback(const ClipPlayback&) = delete;
  ClipPlayback& operator=(const ClipPlayback&) = delete;

  void SetSink(Sink sink);
  // The newest frame rendered since the last call; null if none.
  QImage TakeFrame();
  // Whether the end has been reached since the last Play.
  bool Ended() const;

  void Play();
  void Pause();
  // Back to the first frame, paused.
  void Rewind();
  void SetMuted(bool muted);
  void SetLoop(bool loop);
  void SetLength(int seconds);

  // How many mpv instances are not freed yet, in the whole program; lets
  // tests and the end of the program wait for them.
  static int Alive();
  static bool WaitAllFreed(std::chrono::milliseconds timeout);

 private:
  struct Core;
  explicit ClipPlayback(std::shared_ptr<Core> core);
  std::shared_ptr<Core> core_;
};

}  // namespace kalivue
