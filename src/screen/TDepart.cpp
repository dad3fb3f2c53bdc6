// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/TDepart.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "about/TFap.h"
#include "base/ErrorReport.h"
#include "base/OverShow.h"
#include "controls/Tcommandes.h"
#include "screen/FrameSleep.h"
#include "screen/MprisAdapter.h"
#include "screen/PauseMark.h"
#include "screen/SleepCover.h"
#include "view/PageView.h"

namespace kalivue {
namespace {

constexpr int kPointerIdleMs = 2000;
// When the bar and the about box are made if the first reveal has not ended.
constexpr int kFormsAtTheLatestMs = 3000;

}  // namespace

TDepart::TDepart(const ShowParts& parts, ShowPlace place)
    : choices_(parts.choices),
      place_(std::move(place)),
      screen_(parts.screen),
      state_(parts.state),
      fl_(parts.fl),
      pop_(parts.pop),
      pace_(parts.pace),
      trait_(new QWidget(this)),
      cache_(new QWidget(this)),
      wb_(parts.wb),
      pauseMark_(new PauseMark(this)),
      cover_(new SleepCover(this)),
      mpris_(&parts.mpris),
      sleep_(parts.sleep),
      music_(parts.music),
      sequencer_(&parts.sequencer),
      shuffle_(parts.shuffle),
      musicFinder_(parts.musicFinder) {
  pop_->setParent(this, pop_->windowFlags());
  wb_->setParent(this);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::PreventContextMenu);
  setMouseTracking(true);
  FormCreate();
  screen_.OnChange([this](const ScreenInfo& screen) { FollowScreen(screen); });
  pop_->Zoomautomatique1->setChecked(choices_.Options().fullScreen);
  pop_->ShowOptionMarks(choices_.Options());
  choices_.OnChange([this](const ShowOptions& options) { pop_->ShowOptionMarks(options); });
  PrepareFirstSlide();

  connect(wb_, &PageView::TransitionFinished, this, &TDepart::EnsureForms);
  connect(wb_, &PageView::PageShown, this, &TDepart::ShowingPicture);

  pointerIdle_.setSingleShot(true);
  pointerIdle_.setInterval(kPointerIdleMs);
  connect(&pointerIdle_, &QTimer::timeout, this, [this] { setCursor(Qt::BlankCursor); });
  qApp->installEventFilter(this);
}

TDepart::~TDepart() { qApp->removeEventFilter(this); }

void TDepart::SetFormMaker(std::function<void()> makeForms) { makeForms_ = std::move(makeForms); }

void TDepart::Attach(Tcommandes* commandes, TFap* fap) {
  commandes_ = commandes;
  fap_ = fap;
  PlacePieces();
}

void TDepart::EnsureForms() {
  if (commandes_ || !makeForms_) return;
  const std::function<void()> make = std::exchange(makeForms_, nullptr);
  make();
}

void TDepart::FormCreate() {
  PutOnScreen(screen_.Current());
  cache_->setGeometry(0, 0, width() - 1, height() - 1);
  state_.FirstPaint = true;
  state_.ViewPending = true;
  state_.MusicAvailable = true;
  // The strip only senses the pointer: it draws nothing, so it hides no row
  // of a picture that fills the screen.
  trait_->setGeometry(0, -1, width(), 3);
  trait_->setMouseTracking(true);
  trait_->installEventFilter(this);
  trait_->raise();
  state_.ShowFolder = WithTrailingSlash(place_.folder);
  fl_.SetDirectory(state_.ShowFolder);

  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  cache_->setPalette(black);
  cache_->setAutoFillBackground(true);
  cache_->setAttribute(Qt::WA_TransparentForMouseEvents);
  wb_->setGeometry(0, 0, 41, 41);
  wb_->lower();
}

void TDepart::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  FormPaint();
}

void TDepart::FormPaint() {
  if (!state_.FirstPaint) return;
  state_.FirstPaint = false;
  // The show starts from the event loop, never from inside a paint.
  QMetaObject::invokeMethod(this, &TDepart::FirstPaintSteps, Qt::QueuedConnection);
}

void TDepart::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (showQueued_) return;
  showQueued_ = true;
  // The show starts as soon as the window is up: its first 100 ms run while
  // the window is painted black, instead of after.
  QMetaObject::invokeMethod(this, &TDepart::BeginShow, Qt::QueuedConnection);
}

void TDepart::FirstPaintSteps() {
  // After the first paint, so that a track that is slow to open (a MIDI
  // SoundFont of 150 MB) never keeps the screen from turning black. One that
  // cannot be opened is reported, and the pictures are shown all the same:
  // the music stays marked on and its toggles report that no track is open.
  musicFinder_.Find();
}

void TDepart::BeginShow() {
  Guarded([this] {
    pace_.TakeDefaultDelay(choices_.Options().delay);
    // The screen still came up; the show's start says why it cannot.
    if (!place_.pagePathError.empty()) throw PageFileError(place_.pagePathError);
    sequencer_->StartShow(place_.firstPicture);
  });
  shuffle_.ShowBegun();
  begun_ = true;
  HoldAwake();
  QTimer::singleShot(kFormsAtTheLatestMs, this, &TDepart::EnsureForms);
  // An arrow resting where the show came up goes as one that stopped there.
  pointerIdle_.start();
}

void TDepart::HoldAwake() {
  if (begun_ && !asleep_ && !pace_.Stopped()) awake_.Hold(QStringLiteral("Diaporama en cours"));
}

void TDepart::ShowAsleep(bool asleep) {
  asleep_ = asleep;
  mpris_->SetStopped(asleep);
  if (showChanged_) showChanged_();
  if (asleep) {
    cover_->FadeIn();
    awake_.Release();
  } else {
    cover_->Lift();
    HoldAwake();
  }
}

void TDepart::VeilleClick() { sleep_.SleepNow(); }

void TDepart::PrepareFirstSlide() {
  // The frames of the first reveal are made while the window comes up; the
  // first picture is read ahead as soon as the listing brings it, so that it
  // is ready at the first tick.
  wb_->SetScreen(screen_.Shape());
  wb_->PrepareFrames(screen_.Size());
}

void TDepart::PutOnScreen(const ScreenInfo& screen) {
  const bool otherScreen = screen.handle && QWidget::screen() != screen.handle;
  if (isVisible() && !WindowsPlaceThemselves()) {
    // A compositor sizes a full-screen window itself, and takes a size it did
    // not give as a fault that ends the program. It is told the output when
    // the window asks for full screen, which Qt does as the window is mapped:
    // to change outputs, unmap the window and map it again on the new one.
    if (otherScreen) {
      hide();
      setScreen(screen.handle);
      showFullScreen();
    }
    return;
  }
  if (otherScreen) setScreen(screen.handle);
  setGeometry(screen.geometry);
}

void TDepart::FollowScreen(const ScreenInfo& screen) {
  PutOnScreen(screen);
  PlacePieces();
  wb_->SetScreen(screen_.Shape());
  sequencer_->Refit();
}

void TDepart::PlacePieces() {
  const ScreenInfo& screen = screen_.Current();
  if (screen.handle)
    for (QWidget* piece : {static_cast<QWidget*>(commandes_.data()), static_cast<QWidget*>(fap_.data())})
      if (piece && piece->isWindow()) piece->setScreen(screen.handle);
  if (commandes_) commandes_->PlaceOn(screen.geometry);
  if (fap_) fap_->PlaceOn(screen.geometry);
}

void TDepart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  trait_->setGeometry(0, -1, width(), 3);
  if (!cache_->isHidden()) cache_->setGeometry(0, 0, width() - 1, height() - 1);
  if (!state_.ViewPending) wb_->setGeometry(rect());
  if (!cover_->isHidden()) cover_->setGeometry(rect());
  // Inside the show (Wayland) the bar is placed in the show's coordinates,
  // which the compositor sizes after the move.
  if (commandes_ && !commandes_->isWindow()) commandes_->MoveToCorner();
}

bool TDepart::event(QEvent* event) {
  // The window went to another screen, or its screen changed scale.
  if (event->type() == QEvent::ScreenChangeInternal) screen_.Recheck();
  return QWidget::event(event);
}

void TDepart::FormClose() {
  // The page writer has closed the page file on its way out of every page.
  if (!place_.pagePath.empty()) ::unlink(place_.pagePath.c_str());
  awake_.Release();
}

void TDepart::closeEvent(QCloseEvent* event) {
  // A close from the window system (Alt+F4, session end) ends the program as
  // a quit does.
  if (!pace_.Stopped()) {
    pace_.Stop();
    Guarded([this] { music_.StopMusic(); });
  }
  FormClose();
  event->accept();
  sequencer_->CheckEnd();
}

void TDepart::PlaceView() {
  wb_->setGeometry(rect());
  cache_->hide();
}

void TDepart::EndShow() {
  wb_->Stop();
  if (!closed_) {
    closed_ = true;
    close();
  }
  QCoreApplication::quit();
}

void TDepart::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    FormKeyPress(QChar(27));
    return;
  }
  // A key that wakes the frame does only that: the viewer sees first.
  const bool wasAsleep = sleep_.Asleep();
  sleep_.WakeUp();
  if (wasAsleep) return;
  FormKeyDown(event->key());
}

void TDepart::FormKeyDown(int key) {
  if (key == Qt::Key_F1) OpenMenu();
  Guarded([&] {
    switch (key) {
      case Qt::Key_PageUp: sequencer_->ShowPrevious(); break;
      case Qt::Key_PageDown: sequencer_->ShowNext(); break;
      case Qt::Key_End: sequencer_->ShowLast(); break;
      case Qt::Key_Home: sequencer_->ShowFirst(); break;
      case Qt::Key_Space: TogglePause(); break;
      default: break;
    }
  });
}

void TDepart::FormKeyPress(QChar character) {
  if (character.unicode() == 27) QuitterClick();
}

void TDepart::FormMouseMove(int x) {
  if (x == 0) OpenMenu();
}

bool TDepart::eventFilter(QObject* watched, QEvent* event) {
  // Once the show has started the page view covers the screen and is what
  // gets painted first.
  if (event->type() == QEvent::Paint && watched == wb_) FormPaint();
  if (event->type() == QEvent::MouseMove) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    // Qt repeats the last position when a popup closes; only a real move
    // counts, or the menu at the corner would reopen as soon as it closed.
    if (widget && (widget == this || isAncestorOf(widget)) && global != lastPointer_) {
      // The window coming up under a resting arrow is no move.
      const bool first = lastPointer_ == QPoint(-1, -1);
      lastPointer_ = global;
      if (!first) sleep_.WakeUp();
      PointerMoved();
      if (widget == trait_) FormMouseMove(qRound(static_cast<QMouseEvent*>(event)->position().x()));
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TDepart::PointerMoved() {
  // An arrow parked over a photo spoils it: hide it while it rests.
  if (cursor().shape() == Qt::BlankCursor) unsetCursor();
  pointerIdle_.start();
}

void TDepart::OpenMenu() {
  unsetCursor();
  pop_->ListScreens(screen_.Screens(), screen_.Current().name);
  Dispatch(pop_->Popup());
  // Closed by a key or a remote, the menu left the arrow over the photo: it
  // goes once it rests, as after a move.
  pointerIdle_.start();
}

void TDepart::Dispatch(QAction* picked) {
  if (!picked) return;
  if (picked == pop_->Chd) ChdClick();
  else if (picked == pop_->d5s) d5sClick();
  else if (picked == pop_->d10s) d10sClick();
  else if (picked == pop_->d15s) d15sClick();
  else if (picked == pop_->d20s) d20sClick();
  else if (picked == pop_->dm) dmClick();
  else if (picked == pop_->Ambiancesonore1) Ambiancesonore1Click();
  else if (picked == pop_->Zoomautomatique1) Zoomautomatique1Click();
  else if (picked == pop_->Infos1) Infos1Click();
  else if (picked == pop_->Quitter) QuitterClick();
  else if (picked == pop_->Veille) VeilleClick();
  else if (picked == pop_->Telecommande) {
    if (remoteShow_) remoteShow_();
  } else if (picked == pop_->OublierTelecommandes) {
    if (remoteForget_) remoteForget_();
  } else if (const auto pick = pop_->ChoicePicked(picked)) PickChoice(pick->key, pick->value);
}

bool TDepart::PickChoice(ChoiceKey key, const std::string& value) {
  ShowOptions picked = choices_.Options();
  if (!Choice(key).parse(value, picked)) return false;
  const ShowOptions& now = choices_.Options();
  switch (key) {
    // A long delay acts as the seed's delay items do.
    case ChoiceKey::delay: SetDelay(picked.delay); return true;
    case ChoiceKey::music:
      if (picked.music != now.music) Ambiancesonore1Click();
      return true;
    case ChoiceKey::fullScreen:
      if (picked.fullScreen != now.fullScreen) Zoomautomatique1Click();
      return true;
    default: return choices_.Pick(key, value);
  }
}

void TDepart::SetRemoteEntries(std::function<void()> show, std::function<void()> forget) {
  remoteShow_ = std::move(show);
  remoteForget_ = std::move(forget);
}

void TDepart::SetDelay(int seconds) {
  // The hidden bar's close steps run first; the choice then overrides them.
  EnsureForms();
  if (commandes_) commandes_->Close();
  pace_.ChooseDelay(seconds);
  choices_.Choose([seconds](ShowOptions& options) { options.delay = seconds; });
}

void TDepart::d5sClick() { SetDelay(*DelaySecondsOf(RadioItem::d5s)); }
void TDepart::d10sClick() { SetDelay(*DelaySecondsOf(RadioItem::d10s)); }
void TDepart::d15sClick() { SetDelay(*DelaySecondsOf(RadioItem::d15s)); }
void TDepart::d20sClick() { SetDelay(*DelaySecondsOf(RadioItem::d20s)); }

void TDepart::dmClick() {
  if (fl_.Count() == 0) return;
  pace_.EnterManualMode();
  if (showChanged_) showChanged_();
  EnsureForms();
  if (commandes_) ExecOverShow(*commandes_, this);
  if (showChanged_) showChanged_();
  // The bar's "Q" switched the timer off: that ends the show.
  sequencer_->CheckEnd();
}

void TDepart::Ambiancesonore1Click() {
  Guarded([this] {
    music_.ToggleMusic();
    const bool on = state_.MusicOn;
    choices_.Choose([on](ShowOptions& options) { options.music = on; });
  });
}

void TDepart::Zoomautomatique1Click() {
  const bool on = !pop_->Zoomautomatique1->isChecked();
  pop_->Zoomautomatique1->setChecked(on);
  choices_.Choose([on](ShowOptions& options) { options.fullScreen = on; });
}

void TDepart::TogglePause() {
  const bool was = pace_.Paused();
  const bool now = pace_.TogglePause();
  if (now == was) return;
  pauseMark_->Flash(now);
  mpris_->SetPaused(now);
  if (showChanged_) showChanged_();
}

void TDepart::SetPaused(bool paused) {
  if (pace_.Paused() != paused) TogglePause();
}

void TDepart::ShowingPicture() {
  mpris_->SetPicture(sequencer_->ShownPicture());
  // A new start (another folder) ends a pause.
  mpris_->SetPaused(pace_.Paused());
  if (showChanged_) showChanged_();
}

void TDepart::Infos1Click() {
  EnsureForms();
  if (fap_) ExecOverShow(*fap_, this);
}

void TDepart::ChdClick() {
  const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Choisissez un dossier :"), QString(),
                                                           QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return;
  OpenFolder(QFile::encodeName(folder).toStdString());
}

void TDepart::OpenFolder(const std::string& chosen) {
  // The chosen folder becomes the working folder, as the user expects of
  // relative names. One that cannot be entered cannot be listed either: the
  // show starts there all the same and stays black, as it always has, and
  // stderr says why.
  std::string why;
  if (place_.enterFolder && !place_.enterFolder(chosen, why))
    std::fprintf(stderr, "kalivue: cannot enter the folder '%s': %s\n", chosen.c_str(), why.c_str());
  sequencer_->ChangeFolder(chosen);
  shuffle_.FolderChanged();
}

void TDepart::QuitterClick() {
  pace_.Stop();
  Guarded([this] { music_.StopMusic(); });
  FormClose();
  sequencer_->CheckEnd();
}

}  // namespace kalivue
