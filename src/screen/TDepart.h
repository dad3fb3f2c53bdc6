// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "base/Handoff.h"
#include "base/ShowChoices.h"
#include "base/ShowOptions.h"
#include "music/MediaPlayer.h"
#include "music/Music.h"
#include "page/PageWriter.h"
#include "pictures/PictureHolder.h"
#include "screen/ChosenScreen.h"
#include "screen/ScreenAwake.h"
#include "screen/ShowMenu.h"
#include "screen/ShowNotice.h"
#include "show/CycleJournal.h"
#include "show/FileList.h"
#include "show/FollowedList.h"
#include "show/Sequencer.h"
#include "show/ShowPace.h"
#include "show/ShowState.h"
#include "show/ShowTimer.h"
#include "show/ShuffleCycle.h"

namespace kalivue {

class MprisAdapter;
class PageView;
class PauseMark;
class Tcommandes;
class TFap;

// Where the show runs, as the program found it at start.
struct ShowPlace {
  // The folder shown, already the working folder; ends with "/".
  std::string folder;
  // The slide page's path, or why no safe one could be had.
  std::string pagePath;
  std::string pagePathError;
  // Where the shuffle keeps its place in its cycle between runs; empty:
  // nowhere.
  std::string stateFolder;
  // Makes a folder chosen later the working folder; false, with the
  // reason, when it cannot be entered.
  std::function<bool(const std::string& folder, std::string& why)> enterFolder;
};

// Depart, the show screen and main form: a borderless, stay-on-top window
// covering the show's screen (the chosen one, else the primary) in black. It owns the show's state and parts,
// wires them together, and runs the show from its first paint. Its keys,
// pointer and menu are the user's controls of the running show.
//
// Everything here runs on the UI thread.
class TDepart final : public QWidget {
  Q_OBJECT

 public:
  // Tests give a timer backend whose time they step, and may give the
  // player; by default it loads its engine when a track is opened. The show
  // starts at the picture `firstPicture` of its folder when FL lists it,
  // else at the first. `options` are the choices in force; `remember` is
  // handed every choice made in the menu, to keep it for the next run. The show covers the screen
  // `options.screen` names while there is one, else the primary screen.
  explicit TDepart(std::unique_ptr<TimerBackend> timerBackend = MakeQtTimerBackend(),
                   std::unique_ptr<MediaPlayer> player = nullptr, const std::string& firstPicture = {},
                   const ShowOptions& options = {}, std::function<void(const OptionChange&)> remember = nullptr,
                   ShowPlace place = {});
  ~TDepart() override;

  // The control bar and the about box are made after the show screen, by
  // `makeForms`, which calls Attach: building them costs the start tens of
  // milliseconds, so they are made once the first picture is on screen, or
  // as soon as a command needs one.
  void SetFormMaker(std::function<void()> makeForms);
  void Attach(Tcommandes* commandes, TFap* fap);

  // The error reporter of an unattended show: the text on the show screen
  // for a few seconds, and the show goes on.
  void Notice(const QString& text) { notice_->Tell(text); }
  const ShowNotice& NoticeShown() const { return *notice_; }

  ShowState& State() { return state_; }
  FollowedList& Pictures() { return fl_; }
  // The music has been set up from FS, which is read off the UI thread.
  bool MusicSetUp() const { return musicSetUp_; }
  const ShowTimer& Timer1() const { return timer1_; }
  ShowPace& Pace() { return pace_; }
  ShowMenu& Pop() { return *pop_; }
  Sequencer& Show() { return *sequencer_; }
  Music& Ambiance() { return music_; }
  ChosenScreen& Screen() { return screen_; }
  const ShowOptions& Options() const { return options_; }

  // A choice of the menu: applied to the options in force, and remembered.
  void Choose(const OptionChange& change);
  // One of the choices below the seed's menu set to `value`, as the menu
  // sets it: remembered, marked and put into effect. False, changing
  // nothing, for a value the choice does not have.
  bool Pick(ChoiceKey key, const std::string& value);
  // What puts the choice `key` into effect from now on, in place of the
  // show screen's own; it is put into effect at once with the options in
  // force.
  void SetEffect(ChoiceKey key, ChoiceEffects::Effect effect);

 public slots:
  void ChdClick();
  void d5sClick();
  void d10sClick();
  void d15sClick();
  void d20sClick();
  void dmClick();
  void Ambiancesonore1Click();
  void Zoomautomatique1Click();
  void Infos1Click();
  void QuitterClick();
  // Space, and a remote's play and pause: the automatic show paused or
  // going on again.
  void TogglePause();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormPaint();
  void FormClose();
  void FormKeyDown(int key);
  void FormKeyPress(QChar character);
  void FormMouseMove(int x);
  void FirstPaintSteps();
  void BeginShow();
  void EnsureForms();
  void PrepareFirstSlide();
  void OpenMenu();
  void Dispatch(QAction* picked);
  void SetDelay(RadioItem item);
  void EndShow();
  void PointerMoved();
  void PutOnScreen(const ScreenInfo& screen);
  void FollowScreen(const ScreenInfo& screen);
  void PlacePieces();

  // What each choice beyond the first menu does to the running show: put
  // into effect once at the start with the options in force, then at each
  // choice.
  void ApplyOptions();
  void ApplyCaption(bool on);
  void ShuffleOn(bool on);
  void KeepCycle(bool resume);
  void SetPaused(bool paused);
  void ShowingPicture();

  ShowOptions options_;
  ChoiceEffects effects_;
  std::function<void(const OptionChange&)> remember_;
  ShowPlace place_;
  ChosenScreen screen_;  // alone knows the show's screen
  ShowState state_;
  ShowTimer timer1_;
  FollowedList fl_;
  Handoff backHere_;  // work done off the UI thread, back on it
  PictureHolder im_;
  std::unique_ptr<PageWriter> writer_;
  ShowMenu* pop_;
  ShowPace pace_;  // alone writes timer1_ and the delay marks of pop_
  QWidget* trait_;
  QWidget* cache_;
  PageView* wb_;
  PauseMark* pauseMark_;
  MprisAdapter* mpris_;
  std::unique_ptr<MediaPlayer> mp_;
  Music music_;
  std::unique_ptr<Sequencer> sequencer_;
  QPointer<Tcommandes> commandes_;
  QPointer<TFap> fap_;
  std::function<void()> makeForms_;
  std::string firstPicture_;  // FL's item the show begins with (empty: the first)
  bool musicSetUp_ = false;
  std::optional<bool> bmusEnabled_;  // set by the music's first set-up, for a bar made later
  ShuffleCycle shuffle_;
  std::unique_ptr<CycleJournal> journal_;  // while the shuffle is on and the show has begun
  bool shuffleOn_ = false;
  bool begun_ = false;
  ShowNotice* notice_;
  ScreenAwake awake_;
  QTimer pointerIdle_;
  QPoint lastPointer_{-1, -1};
  bool closed_ = false;
  bool showQueued_ = false;
};

}  // namespace kalivue
