#include "show/Sequencer.h"

#include <unistd.h>

#include <exception>

#include "base/ErrorReport.h"

namespace kalivue {

Sequencer::Sequencer(ShowState& state, ShowPace& pace, FileList& fl, PageWriter& writer, SlideView& wb,
                     ShowScreen screen)
    : state_(state), pace_(pace), fl_(fl), writer_(writer), wb_(wb), screen_(std::move(screen)) {
  pace_.OnTick([this] { Timer1Timer(); });
}

void Sequencer::StartShow(int first) {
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
    state_.CurrentIndex = NextIndex();
    ShowSlide(true);
  });
  state_.PageBusy = false;
  ResumeTimer();
}

void Sequencer::ShowFirst() {
  Step([](int, int) { return 0; });
}

void Sequencer::ShowPrevious() {
  Step([](int index, int count) { return index - 1 < 0 ? count - 1 : index - 1; });
}

void Sequencer::ShowNext() {
  Step([](int index, int count) { return index + 1 >= count ? 0 : index + 1; });
}

void Sequencer::ShowLast() {
  Step([](int, int count) { return count - 1; });
}

void Sequencer::Step(const std::function<int(int index, int count)>& newIndex) {
  if (state_.PageBusy || fl_.Count() == 0) return;
  pace_.Hold();
  Guarded([&] {
    state_.CurrentIndex = newIndex(state_.CurrentIndex, fl_.Count());
    ShowSlide(false);
  });
  ResumeTimer();
}

void Sequencer::ChangeFolder(const std::string& folder) {
  pace_.Hold();
  fl_.SetDirectory(folder);
  // The chosen folder becomes the current one, as the user would expect of
  // relative names; the sound track already holds its full path.
  [[maybe_unused]] const int moved = ::chdir(folder.c_str());
  state_.ShowFolder = WithTrailingSlash(folder);
  Guarded([this] { StartShow(); });
  // StartShow switched it on already unless it failed.
  ResumeTimer();
}

void Sequencer::Refit() {
  if (ended_ || state_.PageBusy) return;
  // The black page is the same at every size.
  if (state_.CurrentIndex >= 0 && state_.CurrentIndex < fl_.Count()) {
    try {
      writer_.WritePage(PicturePath(), false);
      wb_.Navigate(writer_.PagePath());
    } catch (const std::exception&) {
      // The picture keeps its old place; its next turn reports what is wrong.
    }
  }
  PrefetchNext();
}

void Sequencer::CheckEnd() {
  if (ended_ || pace_.Running() || state_.PageBusy) return;
  ended_ = true;
  wb_.Stop();
  if (screen_.Close) screen_.Close();
}

void Sequencer::ShowSlide(bool withTransition) {
  writer_.WritePage(PicturePath(), withTransition);
  wb_.Navigate(writer_.PagePath());
  PrefetchNext();
}

std::string Sequencer::PicturePath() { return state_.ShowFolder + fl_.Item(state_.CurrentIndex); }

int Sequencer::NextIndex() {
  const int count = fl_.Count();
  if (state_.CurrentIndex == -1) return first_ > 0 && first_ < count ? first_ : 0;
  return state_.CurrentIndex + 1 >= count ? 0 : state_.CurrentIndex + 1;
}

void Sequencer::PrefetchNext() {
  if (fl_.Count() == 0) return;
  const std::string path = state_.ShowFolder + fl_.Item(NextIndex());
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
