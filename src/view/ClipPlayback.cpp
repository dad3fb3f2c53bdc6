// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ClipPlayback.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <QFileInfo>

#include "pictures/DecodedPicture.h"

namespace kalivue {
namespace {

constexpr std::uint64_t kEofReached = 1;  // the observed property's reply id
// Both the pointer and the stride on 64 bytes: mpv's software renderer
// copies the whole frame otherwise.
constexpr size_t kAlign = 64;

struct Census {
  std::mutex mutex;
  std::condition_variable changed;
  int alive = 0;
};

Census& TheCensus() {
  static Census* census = new Census;  // outlives every teardown thread
  return *census;
}

QString NameOf(const std::string& path) { return QFileInfo(QString::fromLocal8Bit(path)).fileName(); }

QImage NewFrame(QSize size) {
  const size_t stride = (static_cast<size_t>(size.width()) * 4 + kAlign - 1) / kAlign * kAlign;
  void* data = std::aligned_alloc(kAlign, stride * static_cast<size_t>(size.height()));
  if (data == nullptr) return {};
  return QImage(
      static_cast<uchar*>(data), size.width(), size.height(), static_cast<qsizetype>(stride), QImage::Format_RGB32,
      [](void* p) { std::free(p); }, data);
}

void SetOption(mpv_handle* mpv, const char* name, const std::string& value) {
  // An option this mpv does not know costs only that option.
  mpv_set_option_string(mpv, name, value.c_str());
}

std::string Url(const ClipSource& source) {
  if (source.offset == 0 && source.length == 0) return source.path;
  std::string url = "slice://" + std::to_string(source.offset);
  if (source.length != 0) url += "-" + std::to_string(source.offset + source.length);
  return url + "@" + source.path;
}

// The filters before mpv's renderer. A clip larger than its place is
// scaled down here, so that the frames mpv queues for the renderer are the
// screen's size, not a 4K clip's. The bound is the place's longer side both
// ways: it holds whichever way the clip turns after.
std::string Filters(QSize place, const char* turn = nullptr) {
  const std::string side = std::to_string(std::max(place.width(), place.height()));
  std::string filters = "scale=w='min(iw," + side + ")':h='min(ih," + side + ")':force_original_aspect_ratio=decrease";
  if (turn != nullptr) filters += std::string(",") + turn;
  return "lavfi=[" + filters + "]";
}

// mpv's software renderer fails on a rotated frame: the container's
// rotation is done by a filter before it instead.
void TurnUpright(mpv_handle* mpv, QSize place) {
  std::int64_t degrees = 0;
  if (mpv_get_property(mpv, "current-tracks/video/demux-rotation", MPV_FORMAT_INT64, &degrees) < 0) return;
  const char* turn = degrees == 90    ? "transpose=clock"
                     : degrees == 180 ? "hflip,vflip"
                     : degrees == 270 ? "transpose=cclock"
                                      : nullptr;
  if (turn != nullptr) mpv_set_property_string(mpv, "vf", Filters(place, turn).c_str());
}

bool HasTrack(mpv_handle* mpv, const char* kind) {
  char* id = mpv_get_property_string(mpv, kind);
  const bool has = id != nullptr;
  mpv_free(id);
  return has;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseClipOptions(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> options;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const size_t equals = item.find('=');
    if (equals != std::string_view::npos && equals > 0) {
      options.emplace_back(std::string(item.substr(0, equals)), std::string(item.substr(equals + 1)));
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return options;
}

// What the owner, the clip's thread and mpv's callbacks share. mpv and its
// render context are used by one thread at a time: the opening worker, then
// the clip's thread, which frees them.
struct ClipPlayback::Core {
  mpv_handle* mpv = nullptr;
  mpv_render_context* render = nullptr;
  QSize size;

  std::mutex mutex;  // guards what follows
  std::condition_variable changed;
  bool update = false;  // the render context has something new
  bool wake = false;    // mpv has events waiting
  bool stop = false;    // the owner has gone
  bool playing = false;
  bool rewind = false;
  std::uint64_t rewinds = 0;  // a frame drawn before the latest rewind is not the play's
  bool ended = false;
  std::optional<bool> muted, loop;
  int cap = 0;    // seconds of play; 0: none
  QImage latest;  // rendered, not taken yet
  std::vector<QImage> spare;
  bool told = false;  // the sink was told of `latest` or the end

  std::mutex sinkMutex;
  Sink sink;

  ~Core() { Free(); }

  void Free() {
    if (render != nullptr) mpv_render_context_free(render);
    render = nullptr;
    if (mpv != nullptr) {
      mpv_terminate_destroy(mpv);
      mpv = nullptr;
      Census& census = TheCensus();
      const std::lock_guard lock(census.mutex);
      --census.alive;
      census.changed.notify_all();
    }
  }

  // mpv's callbacks: what came is marked and the clip's thread woken.
  template <bool Core::*Flag>
  static void Mark(void* context) {
    auto* core = static_cast<Core*>(context);
    const std::lock_guard lock(core->mutex);
    core->*Flag = true;
    core->changed.notify_all();
  }

  void Tell() {
    const std::lock_guard lock(sinkMutex);
    if (sink) sink();
  }

  QImage Render(bool waitForItsTime) {
    QImage frame;
    {
      const std::lock_guard lock(mutex);
      // A frame the owner no longer holds is drawn into again.
      for (QImage& image : spare) {
        if (image.isDetached()) {
          frame = image;
          break;
        }
      }
    }
    if (frame.isNull()) {
      frame = NewFrame(size);
      if (frame.isNull()) return {};
      const std::lock_guard lock(mutex);
      if (spare.size() < 3) spare.push_back(frame);
    }
    // Drawn in place, shared as it is with `spare`: bits() would detach.
    auto* pixels = const_cast<uchar*>(frame.constBits());
    int sw[2] = {size.width(), size.height()};
    size_t stride = static_cast<size_t>(frame.bytesPerLine());
    char format[] = "bgr0";
    int block = waitForItsTime ? 1 : 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, sw},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, pixels},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_render(render, params) < 0) return {};
    // The fourth byte is mpv's garbage; Qt's 32-bit RGB wants it opaque.
    // The sizes are read once: written through a uint32_t pointer, the
    // image's own int fields would be read again at every pixel, and the
    // loop would not be vectorised.
    const int width = frame.width();
    const int height = frame.height();
    for (int y = 0; y < height; ++y) {
      auto* line = reinterpret_cast<std::uint32_t*>(pixels + stride * static_cast<size_t>(y));
      for (int x = 0; x < width; ++x) line[x] |= 0xff000000u;
    }
    return frame;
  }

  void Run();
};

void ClipPlayback::Core::Run() {
  using Clock = std::chrono::steady_clock;
  bool wasPlaying = false;
  bool atEnd = false;
  bool seeking = false;   // frames until the seek is done are the old place's
  bool unloaded = false;  // mpv gave the file up: every play ends at once
  Clock::duration played{};
  Clock::time_point since;
  for (;;) {
    bool draw = false, events = false, play = false, back = false, capped = false;
    std::uint64_t generation = 0;
    std::optional<bool> newMuted, newLoop;
    {
      std::unique_lock lock(mutex);
      auto due = [this, wasPlaying] { return stop || update || wake || playing != wasPlaying || rewind; };
      if (wasPlaying && cap > 0) {
        // The cap counts the time played, loops and pauses aside.
        capped = !changed.wait_until(lock, since + (std::chrono::seconds(cap) - played), due);
      } else {
        changed.wait(lock, due);
      }
      if (stop) break;
      draw = std::exchange(update, false);
      events = std::exchange(wake, false);
      back = std::exchange(rewind, false);
      generation = rewinds;
      newMuted = std::exchange(muted, std::nullopt);
      newLoop = std::exchange(loop, std::nullopt);
      if (capped) playing = false;
      play = playing;
      if (back) ended = false;
    }
    if (newMuted) mpv_set_property_string(mpv, "aid", *newMuted ? "no" : "auto");
    if (newLoop) mpv_set_property_string(mpv, "loop-file", *newLoop ? "inf" : "no");
    if (back) {
      const char* seek[] = {"seek", "0", "absolute+exact", nullptr};
      mpv_command(mpv, seek);
      atEnd = false;
      seeking = true;
      played = {};
    }
    if (play != wasPlaying || back) mpv_set_property_string(mpv, "pause", play ? "no" : "yes");
    if (play && !wasPlaying) since = Clock::now();
    if (!play && wasPlaying) played += Clock::now() - since;
    wasPlaying = play;

    // A frame due before the seek's end is in is the old place's.
    const bool stale = seeking;
    // Played at its end, it has played out again: only Rewind goes back.
    bool reachedEnd = capped || (play && (unloaded || atEnd));
    if (events) {
      for (;;) {
        mpv_event* event = mpv_wait_event(mpv, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        if (event->event_id == MPV_EVENT_PROPERTY_CHANGE && event->reply_userdata == kEofReached) {
          auto* property = static_cast<mpv_event_property*>(event->data);
          const bool eof = property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data) != 0;
          if (eof && !atEnd && !seeking) reachedEnd = true;
        } else if (event->event_id == MPV_EVENT_END_FILE) {
          // Keep-open holds the file at its end: this is an error mid-way.
          reachedEnd = reachedEnd || !atEnd;
          unloaded = true;
        } else if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) {
          seeking = false;
        }
      }
    }

    if (draw && (mpv_render_context_update(render) & MPV_RENDER_UPDATE_FRAME) != 0) {
      QImage frame = Render(true);
      if (!frame.isNull() && !stale && !seeking) {
        bool tell = false;
        {
          const std::lock_guard lock(mutex);
          if (generation == rewinds) {
            latest = std::move(frame);
            tell = !std::exchange(told, true);
          }
        }
        if (tell) Tell();
      }
    }
    if (reachedEnd) {
      // Resting on the last frame: keep-open has paused mpv at the end;
      // the cap pauses it here.
      atEnd = true;
      if (wasPlaying) played += Clock::now() - since;
      wasPlaying = false;
      mpv_set_property_string(mpv, "pause", "yes");
      {
        const std::lock_guard lock(mutex);
        playing = false;
        ended = true;
        told = true;
      }
      Tell();
    }
  }
  Free();
}

ClipPlayback::Opened ClipPlayback::Open(const ClipSource& source, QSize size, const ClipSettings& settings,
                                        const std::atomic<bool>* cancel, std::chrono::milliseconds timeout) {
  Opened opened;
  const QString unreadable = QStringLiteral("Impossible de lire la vidéo %1").arg(NameOf(source.path));
  if (size.isEmpty()) {
    opened.error = unreadable;
    return opened;
  }
  auto core = std::make_shared<Core>();
  core->size = size;
  core->cap = std::max(0, settings.lengthSeconds);
  core->mpv = mpv_create();
  if (core->mpv == nullptr) {
    opened.error = unreadable;
    return opened;
  }
  {
    Census& census = TheCensus();
    const std::lock_guard lock(census.mutex);
    ++census.alive;
  }
  mpv_handle* mpv = core->mpv;
  const std::pair<const char*, std::string> ours[] = {
      {"config", "no"},
      {"terminal", "no"},
      {"msg-level", "all=no"},
      {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"},
      {"osc", "no"},
      {"osd-level", "0"},
      {"load-scripts", "no"},
      {"ytdl", "no"},
      {"vo", "libmpv"},
      {"hwdec", "auto-copy-safe"},
      {"video-rotate", "no"},
      {"keep-open", "yes"},
      {"pause", "yes"},
      {"idle", "yes"},
      {"sid", "no"},
      {"sub-auto", "no"},
      {"audio-file-auto", "no"},
      {"audio-display", "no"},
      {"aid", settings.muted ? "no" : "auto"},
      {"loop-file", settings.loop ? "inf" : "no"},
      // A screen's worth of frames, not a 4K clip's seconds of packets.
      {"cache", "no"},
      {"demuxer-max-bytes", "16MiB"},
      {"demuxer-max-back-bytes", "0"},
      {"demuxer-readahead-secs", "1"},
      {"vd-lavc-threads", "2"},
      {"vf", Filters(size)},
  };
  for (const auto& [name, value] : ours) SetOption(mpv, name, value);
  for (const auto& [name, value] : settings.extra) SetOption(mpv, name.c_str(), value);

  Core* raw = core.get();
  bool ok = mpv_initialize(mpv) >= 0;
  if (ok) {
    char api[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    ok = mpv_render_context_create(&core->render, mpv, params) >= 0;
  }
  if (ok) {
    // Callbacks only wake the thread that works with mpv: rendering or
    // reading events from them would deadlock mpv.
    mpv_render_context_set_update_callback(core->render, &Core::Mark<&Core::update>, raw);
    mpv_set_wakeup_callback(mpv, &Core::Mark<&Core::wake>, raw);
    mpv_observe_property(mpv, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    const std::string url = Url(source);
    const char* load[] = {"loadfile", url.c_str(), nullptr};
    ok = mpv_command(mpv, load) >= 0;
  }

  // Paused, mpv shows the first frame once playback has (re)started.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool restarted = false;
  bool failed = !ok;
  bool noVideo = false;
  while (!failed && opened.first.isNull()) {
    bool draw = false;
    {
      std::unique_lock lock(core->mutex);
      core->changed.wait_for(lock, std::chrono::milliseconds(50),
                             [raw, restarted] { return (restarted && raw->update) || raw->wake; });
      core->wake = false;
      if (restarted) draw = std::exchange(core->update, false);
    }
    if (Cancelled(cancel) || std::chrono::steady_clock::now() > deadline) {
      failed = true;
      break;
    }
    for (;;) {
      mpv_event* event = mpv_wait_event(mpv, 0);
      if (event->event_id == MPV_EVENT_NONE) break;
      if (event->event_id == MPV_EVENT_FILE_LOADED) {
        noVideo = !HasTrack(mpv, "current-tracks/video/id");
        opened.sound = !settings.muted && HasTrack(mpv, "current-tracks/audio/id");
        failed = noVideo;
        if (!failed) TurnUpright(mpv, core->size);
      } else if (event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_SHUTDOWN) {
        failed = true;
      } else if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) {
        restarted = true;
        const std::lock_guard lock(core->mutex);
        draw = std::exchange(core->update, false) || draw;
      }
    }
    if (failed) break;
    if (draw && (mpv_render_context_update(core->render) & MPV_RENDER_UPDATE_FRAME) != 0) {
      opened.first = core->Render(false);
    }
  }

  if (failed) {
    if (!Cancelled(cancel)) {
      opened.error = noVideo ? QStringLiteral("La vidéo %1 n'a pas d'image").arg(NameOf(source.path)) : unreadable;
    }
    opened.first = QImage();
    opened.sound = false;
    // mpv may be stuck reading a share that stopped answering: freed on a
    // thread of its own, which may wait for it as long as it takes.
    std::thread([core = std::move(core)] { core->Free(); }).detach();
    return opened;
  }
  // The first frame is the caller's: it is not drawn into again.
  {
    const std::lock_guard lock(core->mutex);
    core->spare.clear();
  }
  std::thread([core] { core->Run(); }).detach();
  opened.playback.reset(new ClipPlayback(std::move(core)));
  return opened;
}

ClipPlayback::ClipPlayback(std::shared_ptr<Core> core) : core_(std::move(core)) {}

ClipPlayback::~ClipPlayback() {
  SetSink({});
  const std::lock_guard lock(core_->mutex);
  core_->stop = true;
  core_->changed.notify_all();
}

void ClipPlayback::SetSink(Sink sink) {
  {
    const std::lock_guard lock(core_->sinkMutex);
    core_->sink = std::move(sink);
  }
  // A frame or the end that came while nobody listened is told now: until
  // it is taken, the clip's thread tells of no other.
  bool waiting = false;
  {
    const std::lock_guard lock(core_->mutex);
    waiting = core_->told;
  }
  if (waiting) core_->Tell();
}

QImage ClipPlayback::TakeFrame() {
  const std::lock_guard lock(core_->mutex);
  core_->told = false;
  return std::exchange(core_->latest, QImage());
}

bool ClipPlayback::Ended() const {
  const std::lock_guard lock(core_->mutex);
  return core_->ended;
}

void ClipPlayback::Play() {
  const std::lock_guard lock(core_->mutex);
  core_->playing = true;
  core_->changed.notify_all();
}

void ClipPlayback::Pause() {
  const std::lock_guard lock(core_->mutex);
  core_->playing = false;
  core_->changed.notify_all();
}

void ClipPlayback::Rewind() {
  const std::lock_guard lock(core_->mutex);
  core_->rewind = true;
  ++core_->rewinds;
  core_->playing = false;
  core_->ended = false;
  core_->latest = QImage();
  core_->told = false;
  core_->changed.notify_all();
}

void ClipPlayback::SetMuted(bool muted) {
  const std::lock_guard lock(core_->mutex);
  core_->muted = muted;
  core_->wake = true;
  core_->changed.notify_all();
}

void ClipPlayback::SetLoop(bool loop) {
  const std::lock_guard lock(core_->mutex);
  core_->loop = loop;
  core_->wake = true;
  core_->changed.notify_all();
}

void ClipPlayback::SetLength(int seconds) {
  const std::lock_guard lock(core_->mutex);
  core_->cap = std::max(0, seconds);
  core_->wake = true;
  core_->changed.notify_all();
}

int ClipPlayback::Alive() {
  Census& census = TheCensus();
  const std::lock_guard lock(census.mutex);
  return census.alive;
}

bool ClipPlayback::WaitAllFreed(std::chrono::milliseconds timeout) {
  Census& census = TheCensus();
  std::unique_lock lock(census.mutex);
  return census.changed.wait_for(lock, timeout, [&census] { return census.alive == 0; });
}

}  // namespace kalivue
