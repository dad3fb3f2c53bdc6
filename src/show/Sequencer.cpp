// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/Sequencer.h"

#include <exception>
#include <utility>

#include "base/ErrorReport.h"

namespace kalivue {
namespace {

// Sets a flag for as long as a scope runs, however it is left.
class Marked {
 public:
  explicit Marked(bool& flag) : flag_(flag) { flag_ = true; }
  ~Marked() { flag_ = false; }
  Marked(const Marked&) = delete;
  Marked& operator=(const Marked&) = delete;

 private:
  bool& flag_;
};

}  // namespace

Sequencer::Sequencer(ShowState& state, ShowPace& pace, PictureList& fl, PageWriter& writer, SlideView& wb,
                     ShowScreen screen, PictureProbe::Measure measure)
    : state_(state),
      pace_(pace),
      fl_(fl),
      writer_(writer),
      wb_(wb),
      screen_(std::move(screen)),
      probe_(
          [post = screen_.Post, this] {
            if (post) post([this] { Answered(); });
          },
          std::move(measure)) {
  pace_.OnTick([this] { Timer1Timer(); });
  pace_.OnGoingOn([this] { GoOn(); });
}

void Sequencer::StartShow(const std::string& first) {
  first_ = first;
  state_.CurrentIndex = -1;
  passedOver_ = 0;
  {
    const Marked busy(pageBusy_);
    writer_.WritePage({}, true);
    wb_.Navigate(writer_.PagePath());
  }
  if (state_.ViewPending) {
    if (screen_.PlaceView) screen_.PlaceView();
    state_.ViewPending = false;
  }
  // The first picture can be decoded while the 100 ms run; a start that
  // ends a pause reads it ahead already.
  prefetched_.clear();
  pace_.Start();
  PrefetchNext();
}

void Sequencer::Timer1Timer() {
  LeaveSlide();
  pace_.Hold();
  bool landed = true;
  Produce([this, &landed] {
    if (fl_.Count() == 0) {
      // The view keeps the black page of the start; the index stays -1.
      writer_.WritePage({}, true);
      return;
    }
    if (state_.CurrentIndex == -1) pace_.UseAutoDelay();
    landed = Land({AdvancePosition(state_.CurrentIndex), true, true, std::nullopt}, kProbeWait);
  });
  if (landed) ResumeTimer();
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
  if (pageBusy_ || waiting_ || fl_.Count() == 0) return;
  LeaveSlide();
  pace_.Hold();
  bool landed = true;
  Produce([&] {
    const int position = newIndex(state_.CurrentIndex, fl_.Count());
    // A resumed cycle that had shown every picture has no first or last:
    // the next tick begins the next cycle.
    if (position < 0) return;
    landed = Land({position, forward, false, std::nullopt}, kProbeWait);
  });
  if (landed) ResumeTimer();
}

void Sequencer::SetOrder(ShowOrder* order) {
  ShowOrder* next = order ? order : &listOrder_;
  if (next == order_) return;
  const int index = state_.CurrentIndex >= 0 ? order_->ListIndex(state_.CurrentIndex) : -1;
  const int waitingIndex = waiting_ ? order_->ListIndex(waiting_->position) : -1;
  order_ = next;
  if (state_.CurrentIndex >= 0)
    state_.CurrentIndex = index >= 0 ? order_->PositionOf(index) : order_->Last(fl_.Count());
  if (waiting_) waiting_->position = waitingIndex >= 0 ? order_->PositionOf(waitingIndex) : order_->First(fl_.Count());
  prefetched_.clear();
  PrefetchNext();
}

void Sequencer::ListEdited(const ListEdit& edit) {
  const int count = fl_.Count();
  const auto follow = [&](int position) {
    return edit.insert ? order_->Inserted(edit.index, edit.item, position, count)
                       : order_->Removed(edit.index, position, count);
  };
  state_.CurrentIndex = follow(state_.CurrentIndex);
  if (waiting_) waiting_->position = follow(waiting_->position);
}

void Sequencer::ListDelivered() {
  // The picture coming next may have changed, or come at all.
  PrefetchNext();
}

void Sequencer::ChangeFolder(const std::string& folder) {
  pace_.Hold();
  waiting_.reset();
  fl_.SetDirectory(folder);
  state_.ShowFolder = WithTrailingSlash(folder);
  Guarded([this] { StartShow(); });
  // StartShow switched it on already unless it failed.
  ResumeTimer();
}

void Sequencer::Refit() {
  if (ended_ || pageBusy_ || waiting_) return;
  // The black page is the same at every size.
  if (state_.CurrentIndex >= 0) {
    try {
      const std::string path = PathAt(state_.CurrentIndex);
      const std::optional<ProbedPicture> probed = probe_.Answer(probe_.Ask(path), kProbeWait);
      if (probed && !probed->gone) {
        const Marked busy(pageBusy_);
        writer_.WritePage(path, false, *probed);
        wb_.Navigate(writer_.PagePath());
      }
    } catch (const std::exception&) {
      // The picture keeps its old place; its next turn reports what is wrong.
    }
  }
  prefetched_.clear();  // read ahead for the old size
  PrefetchNext();
}

void Sequencer::SlideUndrawable(const QString& message, bool clip) {
  if (ended_) return;
  if (!clip && !(unattended_ && unattended_())) return;
  // A page under way replaces the slide anyway.
  if (pageBusy_ || waiting_) {
    Report(message);
    return;
  }
  undrawn_ = state_.CurrentIndex;
  const PaceState state = pace_.State();
  // No tick while the message is on screen.
  pace_.Hold();
  Report(message);
  if (ended_) return;  // a quit from the message's box
  const bool goOn = state == PaceState::Running || state == PaceState::WaitingForContent;
  if (!(goOn || state == PaceState::Manual) || passedOver_ >= fl_.Count()) {
    ResumeTimer();
    return;
  }
  const int passedOver = passedOver_ + 1;
  if (goOn) {
    Timer1Timer();
  } else {
    ShowNext();
    if (!waiting_) ResumeTimer();
  }
  passedOver_ = passedOver;
}

// A tick or a step away from a slide that was drawn ends a run of slides
// passed over.
void Sequencer::LeaveSlide() {
  if (state_.CurrentIndex != undrawn_) passedOver_ = 0;
}

void Sequencer::CheckEnd() {
  if (ended_ || !pace_.Stopped() || pageBusy_) return;
  ended_ = true;
  waiting_.reset();
  wb_.Stop();
  if (screen_.Close) screen_.Close();
}

// Lands on the picture at the landing's position or, past those gone from
// the folder, the next one in the step's direction; false while the picture
// has not answered (the step then waits for it).
bool Sequencer::Land(Landing landing, PictureProbe::Clock::duration wait) {
  const int count = fl_.Count();
  std::optional<ProbedPicture> probed;
  for (int tries = 1;; ++tries) {
    const int index = order_->ListIndex(landing.position);
    if (index < 0 || index >= count) break;
    const std::string path = state_.ShowFolder + fl_.Item(index);
    if (!landing.asked || landing.asked->path != path) landing.asked = probe_.Ask(path);
    probed = probe_.Answer(*landing.asked, wait);
    if (!probed) {
      waiting_ = std::move(landing);
      return false;
    }
    // Removed before the list has heard of it (a sync at work), or no
    // picture file any more (a folder, a pipe, a link that leads nowhere
    // now): passed over without a message, as the list drops it soon. One
    // that is there but cannot be read is shown, and says why; so is the
    // last when none is left.
    if (!probed->gone || tries >= count) break;
    landing.position = landing.forward ? AdvancePosition(landing.position) : order_->Back(landing.position, count);
    landing.asked.reset();
  }
  state_.CurrentIndex = landing.position;
  ShowSlide(landing.withTransition, probed.value_or(ProbedPicture{}));
  return true;
}

void Sequencer::Answered() {
  if (ended_) return;
  if (!waiting_) {
    PrefetchAnswered(PictureProbe::Clock::duration::zero());
    return;
  }
  Landing landing = *std::exchange(waiting_, std::nullopt);
  bool landed = true;
  Produce([&] { landed = Land(std::move(landing), PictureProbe::Clock::duration::zero()); });
  if (landed) ResumeTimer();
}

void Sequencer::ShowSlide(bool withTransition, const ProbedPicture& probed) {
  writer_.WritePage(PathAt(state_.CurrentIndex), withTransition, probed);
  wb_.Navigate(writer_.PagePath());
  // A clip that plays to its end holds the slide until the view says so.
  if (writer_.LastClip().HoldsThePace()) pace_.WaitForContent();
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

std::string Sequencer::ShownPicture() {
  // CurrentIndex is a place in the show's order, which a shuffle makes
  // other than FL's.
  const int index = state_.CurrentIndex >= 0 ? order_->ListIndex(state_.CurrentIndex) : -1;
  return index >= 0 && index < fl_.Count() ? state_.ShowFolder + fl_.Item(index) : std::string();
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

void Sequencer::PrefetchNext() {
  if (!pace_.ReadsAhead() || fl_.Count() == 0) return;
  const int next = NextPosition();
  const int index = order_->ListIndex(next);
  if (index < 0 || index >= fl_.Count()) return;
  const std::string path = state_.ShowFolder + fl_.Item(index);
  if (path == prefetched_) return;
  prefetched_ = path;
  prefetchAsked_ = probe_.Ask(path);
  PrefetchAnswered(kProbeWait);
}

void Sequencer::PrefetchAnswered(PictureProbe::Clock::duration wait) {
  // An answer that comes while the show stands still waits for it to go on.
  if (!prefetchAsked_ || !pace_.ReadsAhead()) return;
  const std::optional<ProbedPicture> probed = probe_.Answer(*prefetchAsked_, wait);
  if (!probed) return;  // read ahead once it answers
  const std::string path = std::exchange(prefetchAsked_, std::nullopt)->path;
  // A picture that cannot be read ahead is reported when its turn comes.
  if (probed->gone || probed->error) return;
  const Placement placement = writer_.Fit(probed->size);
  wb_.Prefetch(path, placement.width, placement.height);
}

// The show goes on after a pause or a sleep: the picture coming next is read
// ahead at once, or its look taken up if it came meanwhile.
void Sequencer::GoOn() {
  if (ended_) return;
  PrefetchNext();
  PrefetchAnswered(PictureProbe::Clock::duration::zero());
}

// One page's production, from a tick or a step: PageBusy until the page is
// handed over or has failed.
void Sequencer::Produce(const std::function<void()>& production) {
  const Marked busy(pageBusy_);
  Guarded(production);
}

void Sequencer::Guarded(const std::function<void()>& production) {
  kalivue::Guarded(production, [this](const QString& message) {
    // A quit from the message's box must be able to end the show.
    pageBusy_ = false;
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
