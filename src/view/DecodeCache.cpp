// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/DecodeCache.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "view/AnimatedPicture.h"
#include "view/Backdrop.h"

namespace kalivue {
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
  const std::string path = key.path;
  const QSize size = key.size;
  const QSize backdrop = key.backdrop;
  // Worker side: owns what it uses; `this` is for the hand-back only, which
  // the worker runs on this thread while the cache is there.
  worker.Post([this, job, cancel, path, size, backdrop]() -> DecodeWorker::HandBack {
    DecodedPicture picture;
    try {
      picture = DecodePicture(path, size, cancel.get());
      // The view and the transitions blit 32-bit frames; converting here
      // keeps that work off the UI thread.
      if (!picture.image.isNull() && picture.image.format() != QImage::Format_RGB32) {
        picture.image.convertTo(QImage::Format_RGB32);
      }
      // From the decoded picture: the file is not read again.
      if (!backdrop.isEmpty()) picture.backdrop = MakeBackdrop(picture.image, backdrop);
    } catch (const std::exception&) {
      picture = DecodedPicture{};  // out of memory and the like: drawn black
    }
    if (cancel->load()) return {};
    return [this, job, picture = std::move(picture)]() mutable { Finished(job, std::move(picture)); };
  });
  entries_.push_back(std::move(entry));
}

void DecodeCache::Finished(std::uint64_t job, DecodedPicture picture) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.job == job; });
  if (it == entries_.end()) return;  // evicted or cancelled meanwhile
  it->picture = std::move(picture);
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
    const bool kept = wanted || (e.key == previous_ && e.picture);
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
  if (entry == nullptr || !entry->picture || !entry->picture->animation) return nullptr;
  if (!entry->moving) entry->moving = std::make_shared<AnimatedPicture>(*entry->picture);
  return entry->moving;
}

void DecodeCache::CancelLoading() {
  std::erase_if(entries_, [](const Entry& e) {
    if (!e.cancel) return false;
    e.cancel->store(true);
    return true;
  });
}

}  // namespace kalivue
