// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "page/PageWriter.h"
#include "page/PictureProbe.h"
#include "show/FileList.h"
#include "show/FolderFollower.h"
#include "show/ShowOrder.h"
#include "show/ShowPace.h"
#include "show/ShowState.h"
#include "view/SlideView.h"

namespace kalivue {

// What the sequencer asks of the show screen.
struct ShowScreen {
  // Puts the page view over the whole screen and hides the cover panel.
  std::function<void()> PlaceView;
  // Closes the show screen, which ends the program.
  std::function<void()> Close;
  // Runs a function later on the UI thread, from any thread (a queued
  // call). Without it a step whose picture is slow to answer stays undone.
  std::function<void(std::function<void()>)> Post;
};

// Decides which picture of FL comes next and when: StartShow, the tick of
// Timer1 and the four navigation operations. The show runs on the
// application's own event loop; it ends when a quit command has switched the
// timer off and called CheckEnd.
//
// A tick or a navigation that fails shows its message through HandleError,
// then switches the timer on again: one broken picture does not end the show.
// While that message is shown, a further failure is dropped, not shown, so
// message boxes never pile up.
//
// The picture coming next is read ahead (its header looked at, then decoded
// by the view) while the pace allows it: never while the show is paused or
// asleep; when it goes on again, at once.
//
// Threads: everything here runs on the UI thread, save the probe's
// `answered` hook, which runs on the probe's thread and only posts Answered
// to the UI thread through ShowScreen::Post. The picture files are looked
// at by that PictureProbe. A step waits for the look at most kProbeWait; a
// picture that has not answered by then (a mount that stopped answering) is
// shown when it does, and until then the step counts as under way: other
// steps are dropped, the timer stays off, and a quit ends the show at once.
class Sequencer {
 public:
  static constexpr std::chrono::milliseconds kProbeWait{500};

  // Becomes Timer1's tick handler and reads ahead when the pace goes on.
  // All references must outlive it. `measure` reads a picture's header
  // (MeasurePicture by default).
  Sequencer(ShowState& state, ShowPace& pace, PictureList& fl, PageWriter& writer, SlideView& wb, ShowScreen screen,
            PictureProbe::Measure measure = {});
  Sequencer(const Sequencer&) = delete;
  Sequencer& operator=(const Sequencer&) = delete;

  // Starts the show from the beginning of FL: the black page, then the first
  // picture 100 ms later. Returns at once. Throws the page's failure (the
  // timer is then left off, and at the first start the cover stays up).
  // `first` is FL's item to show first (the order goes on from there and
  // wraps as ever) when FL holds it by the first tick; else the first.
  void StartShow(const std::string& first = {});
  // The picture StartShow will be given, known before: it is read ahead.
  void SetFirstPicture(const std::string& first) { first_ = first; }

  // Timer1's tick: the next picture, with a transition.
  void Timer1Timer();

  // Jump at once, without a transition; dropped while a page is produced or
  // when FL is empty. The countdown to the next tick restarts.
  void ShowFirst();
  void ShowPrevious();
  void ShowNext();
  void ShowLast();

  // The other-folder command once a folder is chosen: timer off, FL and
  // ShowFolder moved to `folder`, the show started again there. A failed
  // start is reported, and the show goes on.
  void ChangeFolder(const std::string& folder);

  // The order of the show from now on (nullptr: FL's own); the picture
  // shown stays the picture shown.
  void SetOrder(ShowOrder* order);
  // FL changed under the show: the picture shown stays the picture shown.
  // Called for each edit once FL has it, then once per delivery; the picture
  // coming next is read ahead again when it changed.
  void ListEdited(const ListEdit& edit);
  void ListDelivered();
  // Called when the show wraps round to begin its order again.
  void OnNewRound(std::function<void()> newRound) { newRound_ = std::move(newRound); }
  // The show's screen changed size or scale: the slide on screen is written
  // again for it and shown at once, without a transition and without a
  // message; the countdown to the next tick goes on.
  void Refit();

  // The view could not draw the slide on screen: a clip it cannot play, or
  // a picture of which not a pixel decoded. The message goes the way of
  // every failure, and the show goes on to the next slide at once, not a
  // delay later; paused, the slide stays. A picture is passed over so only
  // in an unattended show: watched, its page stays black for its delay, as
  // one decoded in part shows what it has. Once every slide of FL has been
  // passed over in a row, the show keeps its pace instead of spinning.
  void SlideUndrawable(const QString& message, bool clip);
  // Whether nobody is there to see the show (asked at each undrawable
  // picture); none: somebody is.
  void SetUnattended(std::function<bool()> unattended) { unattended_ = std::move(unattended); }

  // For the quit commands, after they have switched the timer off: with no
  // page in production the show ends, the page view is stopped and the show
  // screen closed. Happens once however often it is called.
  void CheckEnd();
  bool Ended() const { return ended_; }
  // A page is in production: from the start of a tick or a step until it is
  // handed to the view or has failed (cleared before its message shows).
  bool PageBusy() const { return pageBusy_; }
  // The path of the picture on screen; empty before the first.
  std::string ShownPicture();
  // A step waits for its picture to answer.
  bool StepWaiting() const { return waiting_.has_value(); }

 private:
  struct Landing {
    int position;
    bool forward;
    bool withTransition;
    std::optional<PictureProbe::Ticket> asked;
  };
  void Step(const std::function<int(int position, int count)>& newIndex, bool forward);
  void LeaveSlide();
  bool Land(Landing landing, PictureProbe::Clock::duration wait);
  void ShowSlide(bool withTransition, const ProbedPicture& probed);
  std::string PathAt(int position);
  int NextPosition() const;
  int AdvancePosition(int position);
  void Answered();
  void PrefetchNext();
  void PrefetchAnswered(PictureProbe::Clock::duration wait);
  void Produce(const std::function<void()>& production);
  void Guarded(const std::function<void()>& production);
  void GoOn();
  void Report(const QString& message);
  void ResumeTimer();

  ShowState& state_;
  ShowPace& pace_;
  PictureList& fl_;
  PageWriter& writer_;
  SlideView& wb_;
  ShowScreen screen_;
  ListOrder listOrder_;
  ShowOrder* order_ = &listOrder_;
  std::function<void()> newRound_;
  std::string first_;                                  // FL's item to begin this start with
  std::string prefetched_;                             // the path read ahead last
  std::optional<PictureProbe::Ticket> prefetchAsked_;  // its look, until it has come
  std::optional<Landing> waiting_;                     // a step waiting for its picture
  PictureProbe probe_;                                 // last: its answers may come as soon as it is made
  std::function<bool()> unattended_;
  int undrawn_ = -1;        // the position of the slide found undrawable last
  int passedOver_ = 0;      // undrawable slides passed over in a row
  bool reporting_ = false;  // a failure's message is on screen
  bool pageBusy_ = false;
  bool ended_ = false;
};

}  // namespace kalivue
