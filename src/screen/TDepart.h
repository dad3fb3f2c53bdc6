// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "music/Music.h"
#include "music/MusicFinder.h"
#include "page/PageFile.h"
#include "screen/ChosenScreen.h"
#include "screen/ScreenAwake.h"
#include "screen/ShowMenu.h"
#include "show/ChoicesInForce.h"
#include "show/FollowedList.h"
#include "show/Sequencer.h"
#include "show/ShowPace.h"
#include "show/ShowState.h"
#include "show/ShuffledShow.h"

namespace kalivue {

class FrameSleep;
class MprisAdapter;
class PageView;
class PauseMark;
class SleepCover;
class Tcommandes;
class TFap;

// Where the show runs, as the program found it at start.
struct ShowPlace {
  // The folder shown, already the working folder; ends with "/".
  std::string folder;
  // FL's item the show begins with when FL lists it; empty: the first.
  std::string firstPicture;
  // The slide page's path, or why no safe one could be had.
  std::string pagePath;
  std::string pagePathError;
  // Makes a folder chosen later the working folder; false, with the
  // reason, when it cannot be entered.
  std::function<bool(const std::string& folder, std::string& why)> enterFolder;
};

// The show's parts the show screen works with, made by the program, which
// owns them; they outlive the show screen's handlers. The menu and the page
// view are handed over: the show screen owns them from then on.
struct ShowParts {
  ChoicesInForce& choices;  // made in the menu
  ChosenScreen& screen;
  ShowState& state;
  FollowedList& fl;
  ShowPace& pace;
  Sequencer& sequencer;
  ShuffledShow& shuffle;
  Music& music;
  MusicFinder& musicFinder;
  MprisAdapter& mpris;
  FrameSleep& sleep;
  ShowMenu* pop;
  PageView* wb;
};

// Depart, the show screen and main form: a borderless, stay-on-top window
// covering the show's screen (the chosen one, else the primary) in black. It
// runs the show from its first paint; its keys, pointer, menu and remote are
// the user's controls of the running show.
//
// Everything here runs on the UI thread: the parts that work elsewhere hand
// their results back to it.
class TDepart final : public QWidget {
  Q_OBJECT

 public:
  // The show covers the screen `parts.screen` follows, and starts at
  // `place.firstPicture`.
  TDepart(const ShowParts& parts, ShowPlace place);
  ~TDepart() override;

  // The control bar and the about box are made after the show screen, by
  // `makeForms`, which calls Attach: building them costs the start tens of
  // milliseconds, so they are made once the first picture is on screen, or
  // as soon as a command needs one.
  void SetFormMaker(std::function<void()> makeForms);
  void Attach(Tcommandes* commandes, TFap* fap);

  // What the sequencer asks of the show screen: the page view over the whole
  // screen, the cover gone; the window closed, which ends the program.
  void PlaceView();
  void EndShow();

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
  void SetPaused(bool paused);
  // A value picked in a level of the menu, or by a remote: for a seed's
  // item, what its handler does. False, changing nothing, for a value the
  // choice does not have.
  bool PickChoice(ChoiceKey key, const std::string& value);
  // The show goes on in `folder`, as after "Autre diaporama".
  void OpenFolder(const std::string& folder);
  // What the menu's remote entries do: show the remote's address and
  // pairing code; forget every paired phone.
  void SetRemoteEntries(std::function<void()> show, std::function<void()> forget);
  // Told each time the picture on screen or what the show is doing may have
  // changed, for whoever mirrors it.
  void OnShowChanged(std::function<void()> changed) { showChanged_ = std::move(changed); }
  // The frame fell asleep or woke: the picture under black, the
  // screensaver let be, the remote told.
  void ShowAsleep(bool asleep);
  void VeilleClick();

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
  void SetDelay(int seconds);
  void PointerMoved();
  void HoldAwake();
  void PutOnScreen(const ScreenInfo& screen);
  void FollowScreen(const ScreenInfo& screen);
  void PlacePieces();

  void ShowingPicture();

  ChoicesInForce& choices_;
  ShowPlace place_;
  ChosenScreen& screen_;  // alone knows the show's screen
  ShowState& state_;
  FollowedList& fl_;
  ShowMenu* pop_;
  ShowPace& pace_;  // alone writes Timer1 and the delay marks of pop_
  QWidget* trait_;
  QWidget* cache_;
  PageView* wb_;
  PauseMark* pauseMark_;
  SleepCover* cover_;
  MprisAdapter* const mpris_;
  std::function<void()> remoteShow_;
  std::function<void()> remoteForget_;
  std::function<void()> showChanged_;
  FrameSleep& sleep_;
  Music& music_;
  Sequencer* const sequencer_;
  ShuffledShow& shuffle_;
  MusicFinder& musicFinder_;
  QPointer<Tcommandes> commandes_;
  QPointer<TFap> fap_;
  std::function<void()> makeForms_;
  ScreenAwake awake_;
  QTimer pointerIdle_;
  QPoint lastPointer_{-1, -1};
  bool closed_ = false;
  bool showQueued_ = false;
  bool begun_ = false;
  bool asleep_ = false;
};

}  // namespace kalivue
