// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include "pictures/DecodePicture.h"
#include "view/ClipPlayback.h"
#include "view/DecodeWorker.h"
#include "view/MovingContent.h"

namespace kalivue {

// A picture decoded at one size: its path (the file system's bytes) and the
// size in device pixels; with a backdrop size, the blurred background of that
// (frame) size is made with it. A clip's key names the clip too: the picture
// is then its poster when the path is another file (a Live Photo's still) or
// a JPEG carrying it (a Motion Photo), else the clip's first frame.
struct DecodeKey {
  std::string path;
  QSize size;
  QSize backdrop;
  std::string clip;  // empty for a picture

  bool operator==(const DecodeKey& other) const {
    return path == other.path && size == other.size && backdrop == other.backdrop && clip == other.clip;
  }
};

// The decoded pictures the page view needs soon: the current one, the next
// one (decoded ahead) and the previous one, and nothing else, so memory stays
// bounded at three pictures of screen size. A clip is opened (ClipPlayback)
// with its first frame, ahead like a picture, and kept as current or next
// only: a clip that becomes the previous one is dropped, its player freed.
//
// Threads: every member function runs on the thread that owns the cache (the
// UI thread); decoding runs on two workers of its own, one for the pictures
// to show and one, at a lower priority than the UI thread, for the picture
// decoded ahead, so that it never costs a transition frame. Jobs only call
// DecodePicture (and MakeBackdrop) on their own copies of the key and their
// own cancel flag, and hand the result back to the owner thread as a value
// through a queued call. Results of decodes that are no longer wanted
// (evicted or re-requested meanwhile) are dropped by job id. The destructor
// cancels the decodes under way and waits for them a moment (see
// DecodeWorker): one stuck on a share that stopped answering is left behind.
class DecodeCache : public QObject {
  Q_OBJECT

 public:
  explicit DecodeCache(QObject* parent = nullptr);
  ~DecodeCache() override;

  // The picture being shown or loaded; the one it replaces becomes the
  // previous one. Starts decoding it when it is not cached. nullopt: a page
  // without a picture.
  void SetCurrent(const std::optional<DecodeKey>& key);
  // The picture expected next; starts decoding it ahead.
  void SetNext(const DecodeKey& key);

  // The decoded picture, or null while it is not ready.
  const DecodedPicture* Ready(const DecodeKey& key) const;
  // What moves in the decoded picture, made at the first ask and kept with
  // it, so that it resumes where it stopped when its page comes back; null
  // for a still picture or one not ready.
  std::shared_ptr<MovingContent> Moving(const DecodeKey& key);

  // Cancels every decode in progress and forgets those pictures.
  void CancelLoading();

  // How clips opened from now on play (ClipSettings: muted is a hint, the
  // view says it again when it plays one).
  void SetClipSettings(const ClipSettings& settings) { clipSettings_ = settings; }
  const ClipSettings& ClipSettingsInForce() const { return clipSettings_; }
  // Why a key that is ready has nothing to draw (French); empty otherwise.
  QString Problem(const DecodeKey& key) const;

  // How many decodes were started so far; lets tests see a cache hit.
  int DecodesStarted() const { return decodesStarted_; }

 signals:
  // `key` has finished decoding and is now Ready.
  void Decoded(const kalivue::DecodeKey& key);

 private:
  struct Entry {
    DecodeKey key;
    std::uint64_t job = 0;  // the decode whose result this entry waits for; 0 once ready
    std::shared_ptr<std::atomic<bool>> cancel;
    std::optional<DecodedPicture> picture;
    std::shared_ptr<MovingContent> moving;
    // A clip's, once opened
    std::shared_ptr<ClipPlayback> clip;
    QImage clipFirst;
    bool poster = false;  // picture is the clip's poster
    bool sound = false;
    QString problem;
  };
  struct Opened {
    DecodedPicture picture;
    std::shared_ptr<ClipPlayback> clip;
    QImage clipFirst;
    bool poster = false;
    bool sound = false;
    QString problem;
  };

  Entry* Find(const DecodeKey& key);
  const Entry* Find(const DecodeKey& key) const;
  void Ensure(const DecodeKey& key, DecodeWorker& worker);
  // On a worker's thread: `key`'s picture, and its clip opened.
  static Opened Open(const DecodeKey& key, const ClipSettings& settings, const std::atomic<bool>* cancel);
  void Finished(std::uint64_t job, Opened opened);
  void Evict();

  std::vector<Entry> entries_;  // a handful at most
  std::optional<DecodeKey> current_, next_, previous_;
  std::uint64_t lastJob_ = 0;
  int decodesStarted_ = 0;
  ClipSettings clipSettings_;
  // Last: they go first, before what their hand-backs would touch.
  DecodeWorker showWorker_, aheadWorker_;
};

}  // namespace kalivue
