// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/DecodeCache.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include <QFileInfo>

#include "pictures/ClipFormat.h"
#include "pictures/MotionPhoto.h"
#include "view/AnimatedPicture.h"
#include "view/Backdrop.h"
#include "view/ClipContent.h"

namespace kalivue {
namespace {

QString NameOf(const std::string& path) { return QFileInfo(QString::fromLocal8Bit(path)).fileName(); }

DecodedPicture DecodeStill(const std::string& path, QSize size, const std::atomic<bool>* cancel) {
  DecodedPicture picture = DecodePicture(path, size, cancel);
  // The view and the transitions blit 32-bit frames; converting here keeps
  // that work off the UI thread.
  if (!picture.image.isNull() && picture.image.format() != QImage::Format_RGB32) {
    picture.image.convertTo(QImage::Format_RGB32);
  }
  return picture;
}

// Where the clip's bytes are; none for a Motion Photo without one.
std::optional<ClipSource> SourceOf(const std::string& clip) {
  if (IsClipPath(clip)) return ClipSource{clip};
  const std::optional<EmbeddedClip> embedded = LocateMotionPhoto(clip);
  if (!embedded) return std::nullopt;
  return ClipSource{clip, embedded->offset, embedded->length};
}

}  // namespace

DecodeCache::Opened DecodeCache::Open(const DecodeKey& key, const ClipSettings& settings,
                                      const std::atomic<bool>* cancel) {
  Opened opened;
  try {
    if (key.clip.empty()) {
      opened.picture = DecodeStill(key.path, key.size, cancel);
    } else {
      // A still that carries the clip or stands beside it is its poster.
      opened.poster = key.path != key.clip || !IsClipPath(key.clip);
      if (opened.poster) opened.picture = DecodeStill(key.path, key.size, cancel);
      if (const std::optional<ClipSource> source = SourceOf(key.clip); source && !Cancelled(cancel)) {
        ClipPlayback::Opened clip = ClipPlayback::Open(*source, key.size, settings, cancel);
        opened.clip = std::move(clip.playback);
        opened.clipFirst = clip.first;
        opened.sound = clip.sound;
        if (!opened.poster) opened.picture.image = std::move(clip.first);
        if (opened.picture.image.isNull()) opened.problem = clip.error;
      }
    }
    // From the decoded picture: the file is not read again.
    if (!key.backdrop.isEmpty()) opened.picture.backdrop = MakeBackdrop(opened.picture.image, key.backdrop);
  } catch (const std::exception&) {
    opened = Opened{};  // out of memory and the like: drawn black
  }
  if (opened.picture.image.isNull() && opened.problem.isEmpty()) {
    opened.problem = key.clip.empty() || opened.poster
                         ? QStringLiteral("Impossible de lire l'image %1").arg(NameOf(key.path))
                         : QStringLiteral("Impossible de lire la vidéo %1").arg(NameOf(key.clip));
  }
  return opened;
}

DecodeCache::DecodeCache(QObject* parent)
    : QObject(parent),
      showWorker_(this, DecodeWorker::Priority::Show),
      aheadWorker_(this, DecodeWorker::Priority::Ahead) {}

DecodeCache::~DecodeCache() {
  // The workers then wait a moment for the decodes under way, never longer.
  for (Entry& entry : entries_) {
    if (entry.cancel) entry.cancel->store(true);
  }
}

DecodeCache::Entry* DecodeCache::Find(const DecodeKey& key) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  return it == entries_.end() ? nullptr : &*it;
}

const DecodeCache::Entry* DecodeCache::Find(const DecodeKey& key) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  return it == entries_.end() ? nullptr : &*it;
}

void DecodeCache::Ensure(const DecodeKey& key, DecodeWorker& worker) {
  if (Find(key) != nullptr) return;
  Entry entry;
  entry.key = key;
  entry.job = ++lastJob_;
  entry.cancel = std::make_shared<std::atomic<bool>>(false);
  ++decodesStarted_;

  const std::uint64_t job = entry.job;
  auto cancel = entry.cancel;
  // Worker side: owns what it uses; `this` is for the hand-back only, which
  // the worker runs on this thread while the cache is there.
  worker.Post([this, job, cancel, key, settings = clipSettings_]() -> DecodeWorker::HandBack {
    Opened opened = Open(key, settings, cancel.get());
    if (cancel->load()) return {};
    return [this, job, opened = std::move(opened)]() mutable { Finished(job, std::move(opened)); };
  });
  entries_.push_back(std::move(entry));
}

void DecodeCache::Finished(std::uint64_t job, Opened opened) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.job == job; });
  if (it == entries_.end()) return;  // evicted or cancelled meanwhile
  it->picture = std::move(opened.picture);
  it->clip = std::move(opened.clip);
  it->clipFirst = std::move(opened.clipFirst);
  it->poster = opened.poster;
  it->sound = opened.sound;
  it->problem = std::move(opened.problem);
  it->job = 0;
  it->cancel.reset();
  const DecodeKey key = it->key;
  emit Decoded(key);
}

void DecodeCache::SetCurrent(const std::optional<DecodeKey>& key) {
  if (current_ != key) {
    previous_ = current_;
    current_ = key;
  }
  if (key) Ensure(*key, showWorker_);
  Evict();
}

void DecodeCache::SetNext(const DecodeKey& key) {
  next_ = key;
  Ensure(key, aheadWorker_);
  Evict();
}

void DecodeCache::Evict() {
  std::erase_if(entries_, [this](const Entry& e) {
    const bool wanted = e.key == current_ || e.key == next_;
    // The previous picture is kept when it is ready; one still decoding is
    // not worth the cores the current and the next one need.
    // A clip is not: its player holds its decoders' memory.
    const bool kept = wanted || (e.key == previous_ && e.picture && !e.clip);
    if (!kept && e.cancel) e.cancel->store(true);
    return !kept;
  });
}

const DecodedPicture* DecodeCache::Ready(const DecodeKey& key) const {
  const Entry* entry = Find(key);
  return entry != nullptr && entry->picture ? &*entry->picture : nullptr;
}

std::shared_ptr<MovingContent> DecodeCache::Moving(const DecodeKey& key) {
  Entry* entry = Find(key);
  if (entry == nullptr || !entry->picture) return nullptr;
  if (!entry->moving && entry->clip) {
    entry->moving = std::make_shared<ClipContent>(entry->clip, entry->clipFirst,
                                                  entry->poster ? entry->picture->image : QImage(), entry->sound);
  } else if (!entry->moving && entry->picture->animation) {
    entry->moving = std::make_shared<AnimatedPicture>(*entry->picture);
  }
  return entry->moving;
}

QString DecodeCache::Problem(const DecodeKey& key) const {
  const Entry* entry = Find(key);
  return entry != nullptr ? entry->problem : QString();
}

void DecodeCache::CancelLoading() {
  std::erase_if(entries_, [](const Entry& e) {
    if (!e.cancel) return false;
    e.cancel->store(true);
    return true;
  });
}

}  // namespace kalivue
