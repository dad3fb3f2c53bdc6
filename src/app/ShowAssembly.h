// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "base/Handoff.h"
#include "base/ShowChoices.h"
#include "base/ShowOptions.h"
#include "music/MediaPlayer.h"
#include "music/Music.h"
#include "music/MusicFinder.h"
#include "page/PageWriter.h"
#include "pictures/PictureHolder.h"
#include "remote/RemoteControl.h"
#include "screen/ChosenScreen.h"
#include "screen/FrameSleep.h"
#include "screen/MprisAdapter.h"
#include "screen/ShowMenu.h"
#include "screen/ShowNotice.h"
#include "screen/TDepart.h"
#include "show/ChoicesInForce.h"
#include "show/FollowedList.h"
#include "show/Sequencer.h"
#include "show/ShowPace.h"
#include "show/ShowState.h"
#include "show/ShowTimer.h"
#include "show/ShuffledShow.h"

namespace kalivue {

class PageView;
class Tcommandes;
class TFap;

// What the show starts from, as the program found it.
struct ShowStart {
  ShowOptions options;  // the choices in force
  // Handed every choice made in the menu, to keep it for the next run.
  std::function<void(const OptionChange&)> remember;
  ShowPlace place;
  // Where the shuffle keeps its place in its cycle between runs; empty:
  // nowhere.
  std::string stateFolder;
  // Further options of the clips' player, "key=value,key=value" (the tests
  // have it write what would be heard to a file).
  std::string clipOptions;
};

// The show, built: the one place that makes the show's parts, hands each
// the others it works with, and owns them. The show screen only shows; the
// control bar and the about box are made when it first needs them.
//
// Everything here runs on the UI thread.
class ShowAssembly {
 public:
  // Tests give a timer backend whose time they step, and may give the
  // player; by default it loads its engine when a track is opened.
  explicit ShowAssembly(ShowStart start, std::unique_ptr<TimerBackend> timerBackend = MakeQtTimerBackend(),
                        std::unique_ptr<MediaPlayer> player = nullptr);
  ~ShowAssembly();
  ShowAssembly(const ShowAssembly&) = delete;
  ShowAssembly& operator=(const ShowAssembly&) = delete;

  // The show screen, to be shown, and the window boxes open over.
  TDepart& Window() { return *depart_; }
  const ShowOptions& Options() const { return choices_.Options(); }
  // The choices in force, to pick from.
  ChoicesInForce& Choices() { return choices_; }
  // The error reporter of an unattended show: the text on the show screen
  // for a few seconds, and the show goes on.
  void Notice(const QString& text) { notice_->Tell(text); }

  // The control bar and the about box, now if not made yet: building them
  // costs the start tens of milliseconds.
  void MakeForms();

  // For tests: the parts as built.
  const ShowNotice& NoticeShown() const { return *notice_; }
  ShowState& State() { return state_; }
  FollowedList& Pictures() { return fl_; }
  // The music has been set up from FS, which is read off the UI thread.
  bool MusicSetUp() const { return musicFinder_.Done(); }
  const ShowTimer& Timer1() const { return timer1_; }
  ShowPace& Pace() { return pace_; }
  ShowMenu& Pop() { return *pop_; }
  Sequencer& Show() { return sequencer_; }
  ChosenScreen& Screen() { return screen_; }
  FrameSleep& Sleep() { return sleep_; }
  Tcommandes* Bar() { return commandes_.get(); }
  RemoteControl& Remote() { return *remote_; }

 private:
  MprisCommands RemoteCommands();
  // What each choice below the seed's does to the running show: put into
  // effect once at the start with the options in force, then at each choice.
  void PutChoicesIntoEffect();
  void ShowCaptions(bool on);
  void Asleep(bool asleep);
  // The phones' remote: what a page asks, what it is told, and the menu's
  // entries.
  void MakeRemote(const std::string& root, const std::string& stateFolder);
  void RemoteCommand(std::string_view name);
  void ListenRemote(const std::string& where);
  void PublishRemote();
  // The picture on screen, to the phones.
  void ShowRemotePicture();
  void OpenRemoteBox();

  ChoicesInForce choices_;
  std::unique_ptr<TDepart> depart_;  // made last, gone last: it owns the widgets the parts draw on
  ChosenScreen screen_;              // alone knows the show's screen
  ShowState state_;
  ShowTimer timer1_;
  FollowedList fl_;
  QObject here_;      // where work done off the UI thread comes back
  Handoff backHere_;  // work done off the UI thread, back on it
  PictureHolder im_;
  ShowMenu* pop_;  // handed to the show screen with the page view
  PageView* wb_;
  PageWriter writer_;
  ShowPace pace_;  // alone writes timer1_ and the delay marks of pop_
  std::unique_ptr<MediaPlayer> mp_;
  Music music_;
  MusicFinder musicFinder_;
  Sequencer sequencer_;
  ShuffledShow shuffle_;
  MprisAdapter mpris_;
  FrameSleep sleep_;
  std::unique_ptr<RemoteControl> remote_;  // made with the show screen, which its requests reach
  QString remoteProblem_;                  // why it does not listen where it was asked to
  std::optional<bool> bmusEnabled_;        // set by the music's first set-up, for a bar made later
  std::unique_ptr<Tcommandes> commandes_;
  std::unique_ptr<TFap> fap_;
  ShowNotice* notice_;  // the show screen's
};

}  // namespace kalivue
