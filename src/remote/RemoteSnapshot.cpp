// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteSnapshot.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace kalivue {

// The screens' names are left out, so a change in them alone leaves the JSON the same.
std::string RemoteStateJson(const RemoteState& state) {
  QJsonObject choices;
  for (const auto& [key, value] : state.choices)
    choices.insert(QString::fromStdString(key), QString::fromStdString(value));
  const QJsonObject object{{"picture", QString::fromStdString(state.picture)},
                           {"date", QString::fromStdString(state.date)},
                           {"folder", QString::fromStdString(state.folder)},
                           {"state", QString::fromStdString(state.state)},
                           {"canSleep", state.canSleep},
                           {"choices", choices}};
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

void RemoteSnapshot::Publish(RemoteState state) {
  // The JSON is made outside the lock: the server thread never waits for it.
  std::string json = RemoteStateJson(state);
  {
    const std::lock_guard lock(mutex_);
    // Stored before the comparison: State() must give the new screens even when the JSON has not
    // changed and no event follows.
    state_ = std::move(state);
    // Number 0 means nothing was published yet, so the first publication counts whatever it holds.
    if (json == event_.data && event_.number != 0) return;
    event_.data = std::move(json);
    ++event_.number;
  }
  // Outside the lock, since the listener may read the snapshot, which takes the same mutex.
  Changed();
}

// The listener is told but the event number stays. RemoteControl publishes the thumbnail before
// the picture's name, so a page that sees the new name finds its thumbnail already there.
void RemoteSnapshot::PublishThumbnail(std::string jpeg) {
  auto thumbnail = std::make_shared<const std::string>(std::move(jpeg));
  {
    const std::lock_guard lock(mutex_);
    thumbnail_ = std::move(thumbnail);
  }
  Changed();
}

RemoteState RemoteSnapshot::State() const {
  const std::lock_guard lock(mutex_);
  return state_;
}

std::string RemoteSnapshot::StateJson() const { return LatestEvent().data; }

StateEvent RemoteSnapshot::LatestEvent() const {
  {
    const std::lock_guard lock(mutex_);
    if (event_.number != 0) return event_;
  }
  // Nothing published yet: the state the show starts in.
  return {0, RemoteStateJson({})};
}

std::string RemoteSnapshot::Thumbnail() const {
  std::shared_ptr<const std::string> thumbnail;
  {
    const std::lock_guard lock(mutex_);
    // Just the pointer is copied under the lock; the JPEG's bytes are copied after it. The shared
    // string stays alive even if a new thumbnail replaces it meanwhile.
    thumbnail = thumbnail_;
  }
  return thumbnail ? *thumbnail : std::string();
}

void RemoteSnapshot::OnChange(std::function<void()> listener) {
  const std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void RemoteSnapshot::Changed() {
  std::function<void()> listener;
  {
    const std::lock_guard lock(mutex_);
    listener = listener_;
  }
  if (listener) listener();
}

}  // namespace kalivue
