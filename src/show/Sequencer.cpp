// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/Sequencer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <exception>

#include "base/ErrorReport.h"

namespace kalivue {

Sequencer::Sequencer(ShowState& state, ShowPace& pace, PictureList& fl, PageWriter& writer, SlideView& wb,
                     ShowScreen screen)
    : state_(state), pace_(pace), fl_(fl), writer_(writer), wb_(wb), screen_(std::move(screen)) {
  pace_.OnTick([this] { Timer1Timer(); });
}

void Sequencer::StartShow(const std::string& first) {
  first_ = first;
  state_.CurrentIndex = -1;
  writer_.WritePage({}, true);
  wb_.Navigate(writer_.PagePath());
  if (state_.ViewPending) {
    if (screen_.PlaceView) screen_.PlaceView();
    state_.ViewPending = false;
  }
  pace_.Start();
  // The first picture can be decoded while the 100 ms run.
  prefetched_.clear();
  PrefetchNext();
}

void Sequencer::Timer1Timer() {
  pace_.Hold();
  state_.PageBusy = true;
  Guarded([this] {
    if (fl_.Count() == 0) {
      // The view keeps the black page of the start; the index stays -1.
      writer_.WritePage({}, true);
      return;
    }
    if (state_.CurrentIndex == -1) pace_.UseAutoDelay();
    state_.CurrentIndex = SkipVanished(AdvancePosition(state_.CurrentIndex), true);
    ShowSlide(true);
  });
  state_.PageBusy = false;
  ResumeTimer();
}

void Sequencer::ShowFirst() {
  Step([this](int, int count) { return order_->First(count); }, true);
}

void Sequencer::ShowPrevious() {
  Step([this](int position, int count) { return order_->Back(position, count); }, false);
}

void Sequencer::ShowNext() {
  Step([this](int position, int) { return AdvancePosition(position); }, true);
}

void Sequencer::ShowLast() {
  Step([this](int, int count) { return order_->Last(count); }, false);
}

void Sequencer::Step(const std::function<int(int position, int count)>& newIndex, bool forward) {
  if (state_.PageBusy || fl_.Count() == 0) return;
  pace_.Hold();
  Guarded([&] {
    state_.CurrentIndex = SkipVanished(newIndex(state_.CurrentIndex, fl_.Count()), forward);
    ShowSlide(false);
  });
  ResumeTimer();
}

void Sequencer::SetOrder(ShowOrder* order) {
  ShowOrder* next = order ? order : &listOrder_;
  if (next == order_) return;
  const int index = state_.CurrentIndex >= 0 ? order_->ListIndex(state_.CurrentIndex) : -1;
  order_ = next;
  if (state_.CurrentIndex >= 0)
    state_.CurrentIndex = index >= 0 ? order_->PositionOf(index) : order_->Last(fl_.Count());
  prefetched_.clear();
  PrefetchNext();
}

void Sequencer::ListEdited(const ListEdit& edit) {
  const int count = fl_.Count();
  state_.CurrentIndex = edit.insert ? order_->Inserted(edit.index, edit.item, state_.CurrentIndex, count)
                                    : order_->Removed(edit.index, state_.CurrentIndex, count);
}

void Sequencer::ListDelivered() {
  // The picture coming next may have changed, or come at all.
  PrefetchNext();
}

void Sequencer::ChangeFolder(const std::string& folder) {
  pace_.Hold();
  fl_.SetDirectory(folder);
  state_.ShowFolder = WithTrailingSlash(folder);
  Guarded([this] { StartShow(); });
  // StartShow switched it on already unless it failed.
  ResumeTimer();
}

void Sequencer::Refit() {
  if (ended_ || state_.PageBusy) return;
  // The black page is the same at every size.
  if (state_.CurrentIndex >= 0) {
    try {
      writer_.WritePage(PathAt(state_.CurrentIndex), false);
      wb_.Navigate(writer_.PagePath());
    } catch (const std::exception&) {
      // The picture keeps its old place; its next turn reports what is wrong.
    }
  }
  prefetched_.clear();  // read ahead for the old size
  PrefetchNext();
}

void Sequencer::CheckEnd() {
  if (ended_ || pace_.Running() || state_.PageBusy) return;
  ended_ = true;
  wb_.Stop();
  if (screen_.Close) screen_.Close();
}

void Sequencer::ShowSlide(bool withTransition) {
  writer_.WritePage(PathAt(state_.CurrentIndex), withTransition);
  wb_.Navigate(writer_.PagePath());
  order_->Shown(state_.CurrentIndex);
  prefetched_.clear();
  PrefetchNext();
}

std::string Sequencer::PathAt(int position) {
  const int index = order_->ListIndex(position);
  // A picture that left FL while shown: the page says so as for any file gone.
  if (index < 0 || index >= fl_.Count()) throw PageFileError("Fichier introuvable");
  return state_.ShowFolder + fl_.Item(index);
}

// The position of FL's item first_, when the show has not begun yet.
int Sequencer::NextPosition() const {
  const int count = fl_.Count();
  if (state_.CurrentIndex == -1 && !first_.empty()) {
    for (int index = 0; index < count; ++index)
      if (fl_.Item(index) == first_) return order_->PositionOf(index);
  }
  return order_->Peek(state_.CurrentIndex, count);
}

int Sequencer::AdvancePosition(int position) {
  const int count = fl_.Count();
  if (position == -1 && !first_.empty()) {
    const int start = NextPosition();
    first_.clear();
    if (start >= 0 && start != order_->Peek(position, count)) return start;
  }
  bool newRound = false;
  const int next = order_->Advance(position, count, newRound);
  if (newRound && newRound_) newRound_();
  return next;
}

// A picture removed before the list has heard of it (a sync at work), or
// one that is no picture file any more (a folder, a pipe, a link that leads
// nowhere now), is passed over without a message, going on in the direction
// of the step: the list drops it soon. One that is there but cannot be read
// is shown, and says why.
bool Sequencer::GoneFromFolder(int index) {
  struct stat st {};
  const std::string path = state_.ShowFolder + fl_.Item(index);
  if (::stat(path.c_str(), &st) == 0) return !S_ISREG(st.st_mode);
  return errno == ENOENT || errno == ELOOP || errno == ENOTDIR;
}

int Sequencer::SkipVanished(int position, bool forward) {
  const int count = fl_.Count();
  for (int tries = 0; tries < count; ++tries) {
    const int index = order_->ListIndex(position);
    if (index < 0 || index >= count || !GoneFromFolder(index)) return position;
    position = forward ? AdvancePosition(position) : order_->Back(position, count);
  }
  return position;
}

void Sequencer::PrefetchNext() {
  if (fl_.Count() == 0) return;
  const int next = NextPosition();
  const int index = order_->ListIndex(next);
  if (index < 0 || index >= fl_.Count()) return;
  const std::string path = state_.ShowFolder + fl_.Item(index);
  if (path == prefetched_) return;
  prefetched_ = path;
  try {
    const Placement placement = writer_.Fit(path);
    wb_.Prefetch(path, placement.width, placement.height);
  } catch (const std::exception&) {
    // A picture that cannot be read ahead is reported when its turn comes.
  }
}

void Sequencer::Guarded(const std::function<void()>& production) {
  kalivue::Guarded(production, [this](const QString& message) {
    // A quit from the message's box must be able to end the show.
    state_.PageBusy = false;
    Report(message);
  });
}

void Sequencer::Report(const QString& message) {
  if (reporting_) return;
  reporting_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{reporting_};
  // May run a nested event loop (a modal box) until the user closes it.
  HandleError(message);
}

void Sequencer::ResumeTimer() {
  // A quit while the message was on screen has ended the show: leave it so.
  if (!ended_) pace_.Resume();
}

}  // namespace kalivue
