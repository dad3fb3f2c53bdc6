// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/TDepart.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSettings>

#include "about/TFap.h"
#include "base/ErrorReport.h"
#include "base/OverShow.h"
#include "controls/Tcommandes.h"
#include "music/LoadedMediaPlayer.h"
#include "page/Caption.h"
#include "pictures/PictureFormat.h"
#include "screen/MprisAdapter.h"
#include "screen/PauseMark.h"
#include "view/PageView.h"

namespace kalivue {
namespace {

constexpr int kPointerIdleMs = 2000;
// When the bar and the about box are made if the first reveal has not ended.
constexpr int kFormsAtTheLatestMs = 3000;

}  // namespace

TDepart::TDepart(std::unique_ptr<TimerBackend> timerBackend, std::unique_ptr<MediaPlayer> player,
                 const std::string& firstPicture, const ShowOptions& options,
                 std::function<void(const OptionChange&)> remember, ShowPlace place)
    : options_(options),
      remember_(std::move(remember)),
      place_(std::move(place)),
      screen_(QString::fromStdString(options_.screen)),
      timer1_(std::move(timerBackend)),
      fl_(PictureMask(), options.subfolders),
      backHere_([this](std::function<void()> work) {
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
      }),
      pop_(new ShowMenu(this)),
      pace_(timer1_, *pop_),
      trait_(new QWidget(this)),
      cache_(new QWidget(this)),
      wb_(new PageView(this)),
      pauseMark_(new PauseMark(this)),
      mp_(player ? std::move(player) : std::make_unique<LoadedMediaPlayer>()),
      music_(state_.MusicOn, state_.MusicAvailable, *mp_) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::PreventContextMenu);
  setMouseTracking(true);
  writer_ = std::make_unique<PageWriter>(
      im_, place_.pagePath,
      [this] {
        const QSize size = screen_.Size();
        return ScreenSize{size.width(), size.height()};
      },
      [this] { return pop_->Zoomautomatique1->isChecked(); });
  sequencer_ = std::make_unique<Sequencer>(state_, pace_, fl_, *writer_, *wb_,
                                           ShowScreen{[this] {
                                                        wb_->setGeometry(rect());
                                                        cache_->hide();
                                                      },
                                                      [this] { EndShow(); }, backHere_.Sender()});
  music_.SetAmbiancesonore1(pop_->Ambiancesonore1);
  music_.SetBmusEnabler([this](bool enabled) {
    bmusEnabled_ = enabled;
    if (commandes_) commandes_->SetMusicButtonEnabled(enabled);
  });
  fl_.SetListener(
      {[this](const ListEdit& edit) { sequencer_->ListEdited(edit); }, [this] { sequencer_->ListDelivered(); }});
  sequencer_->OnNewRound([this] { fl_.Rescan(); });
  firstPicture_ = firstPicture;
  sequencer_->SetFirstPicture(firstPicture_);
  notice_ = new ShowNotice(this);
  FormCreate();
  screen_.OnChange([this](const ScreenInfo& screen) { FollowScreen(screen); });
  pop_->Zoomautomatique1->setChecked(options_.fullScreen);
  pop_->ShowOptionMarks(options_);
  ApplyOptions();
  PrepareFirstSlide();

  connect(wb_, &PageView::TransitionFinished, this, &TDepart::EnsureForms);
  const auto guarded = [this](void (Sequencer::*step)()) {
    return [this, step] { Guarded([this, step] { (sequencer_.get()->*step)(); }); };
  };
  mpris_ = new MprisAdapter(
      MprisCommands{guarded(&Sequencer::ShowNext), guarded(&Sequencer::ShowPrevious), [this] { TogglePause(); },
                    [this] { SetPaused(false); }, [this] { SetPaused(true); }, [this] { QuitterClick(); }},
      this);
  connect(wb_, &PageView::PageShown, this, &TDepart::ShowingPicture);

  pointerIdle_.setSingleShot(true);
  pointerIdle_.setInterval(kPointerIdleMs);
  connect(&pointerIdle_, &QTimer::timeout, this, [this] { setCursor(Qt::BlankCursor); });
  qApp->installEventFilter(this);
}

TDepart::~TDepart() {
  qApp->removeEventFilter(this);
  pace_.Stop();
}

void TDepart::SetFormMaker(std::function<void()> makeForms) { makeForms_ = std::move(makeForms); }

void TDepart::Attach(Tcommandes* commandes, TFap* fap) {
  commandes_ = commandes;
  fap_ = fap;
  PlacePieces();
  if (commandes_ && bmusEnabled_) commandes_->SetMusicButtonEnabled(*bmusEnabled_);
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
  // FS is read on a thread of its own: a folder on a mount that stopped
  // answering leaves the show without music, never frozen.
  // (getcwd asks the kernel alone, not the folder's file system.)
  std::string folder = WorkingFolder();
  std::thread([folder = std::move(folder), send = backHere_.Sender(), this] {
    std::vector<std::string> tracks = FileList("*.wav;*.mid", folder).Items();
    send([this, folder, tracks = std::move(tracks)]() mutable {
      musicSetUp_ = true;
      // Bare names, as ever, unless another folder has been entered since.
      if (WorkingFolder() != folder)
        for (std::string& track : tracks) track.insert(0, folder);
      Guarded([&] { music_.SetUpMusic(tracks, options_.music); });
    });
  }).detach();
}

void TDepart::BeginShow() {
  Guarded([this] {
    pace_.TakeDefaultDelay(DelayItemFor(options_.delayInterval).value_or(kDefaultDelayItem));
    // The screen still came up; the show's start says why it cannot.
    if (!place_.pagePathError.empty()) throw PageFileError(place_.pagePathError);
    sequencer_->StartShow(firstPicture_);
  });
  begun_ = true;
  if (shuffleOn_) KeepCycle(true);
  awake_.Hold(QStringLiteral("Diaporama en cours"));
  QTimer::singleShot(kFormsAtTheLatestMs, this, &TDepart::EnsureForms);
  // An arrow resting where the show came up goes as one that stopped there.
  pointerIdle_.start();
}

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
      lastPointer_ = global;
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
  else if (const auto pick = pop_->ChoicePicked(picked)) Pick(pick->key, pick->value);
}

bool TDepart::Pick(ChoiceKey key, const std::string& value) {
  const ShowChoice& choice = Choice(key);
  ShowOptions changed = options_;
  if (choice.seed || !choice.parse(value, changed)) return false;
  Choose([parse = choice.parse, value](ShowOptions& options) { parse(value, options); });
  effects_.Apply(key, options_);
  return true;
}

void TDepart::SetEffect(ChoiceKey key, ChoiceEffects::Effect effect) {
  effects_.Set(key, std::move(effect));
  effects_.Apply(key, options_);
}

void TDepart::Choose(const OptionChange& change) {
  change(options_);
  pop_->ShowOptionMarks(options_);
  if (remember_) remember_(change);
}

void TDepart::SetDelay(RadioItem item) {
  // The hidden bar's close steps run first; the choice then overrides them.
  EnsureForms();
  if (commandes_) commandes_->Close();
  pace_.ChooseDelay(item);
  const int interval = *DelayIntervalOf(item);
  Choose([interval](ShowOptions& options) { options.delayInterval = interval; });
}

void TDepart::d5sClick() { SetDelay(RadioItem::d5s); }
void TDepart::d10sClick() { SetDelay(RadioItem::d10s); }
void TDepart::d15sClick() { SetDelay(RadioItem::d15s); }
void TDepart::d20sClick() { SetDelay(RadioItem::d20s); }

void TDepart::dmClick() {
  if (fl_.Count() == 0) return;
  pace_.EnterManualMode();
  EnsureForms();
  if (commandes_) ExecOverShow(*commandes_, this);
  // The bar's "Q" switched the timer off: that ends the show.
  sequencer_->CheckEnd();
}

void TDepart::Ambiancesonore1Click() {
  Guarded([this] {
    music_.ToggleMusic();
    const bool on = state_.MusicOn;
    Choose([on](ShowOptions& options) { options.music = on; });
  });
}

void TDepart::Zoomautomatique1Click() {
  const bool on = !pop_->Zoomautomatique1->isChecked();
  pop_->Zoomautomatique1->setChecked(on);
  Choose([on](ShowOptions& options) { options.fullScreen = on; });
}

void TDepart::ApplyOptions() {
  effects_.Set(ChoiceKey::subfolders, [this](const ShowOptions& options) { fl_.SetRecursive(options.subfolders); });
  effects_.Set(ChoiceKey::shuffle, [this](const ShowOptions& options) { ShuffleOn(options.shuffle); });
  // At the start the show is on that screen already: choosing it again moves nothing.
  effects_.Set(ChoiceKey::screen,
               [this](const ShowOptions& options) { screen_.Choose(QString::fromStdString(options.screen)); });
  effects_.Set(ChoiceKey::transition,
               [this](const ShowOptions& options) { writer_->SetTransition(options.transition); });
  effects_.Set(ChoiceKey::fill,
               [this](const ShowOptions& options) { wb_->SetBlurFill(options.fill == BackgroundFill::Blur); });
  effects_.Set(ChoiceKey::caption, [this](const ShowOptions& options) { ApplyCaption(options.caption); });
  effects_.ApplyAll(options_);
}

void TDepart::TogglePause() {
  const bool was = pace_.Paused();
  const bool now = pace_.TogglePause();
  if (now == was) return;
  pauseMark_->Flash(now);
  mpris_->SetPaused(now);
}

void TDepart::SetPaused(bool paused) {
  if (pace_.Paused() != paused) TogglePause();
}

void TDepart::ShowingPicture() {
  mpris_->SetPicture(sequencer_->ShownPicture());
  // A new start (another folder) ends a pause.
  mpris_->SetPaused(pace_.Paused());
}

void TDepart::ApplyCaption(bool on) {
  wb_->ShowCaptions(on);
  if (!on) {
    writer_->SetCaption(nullptr);
    return;
  }
  // The desktop's language is Qt's default locale, set by the program's entry.
  writer_->SetCaption([this](const std::string& picturePath, DateTaken taken) {
    return CaptionText(taken, picturePath, state_.ShowFolder, QLocale());
  });
}

void TDepart::Infos1Click() {
  EnsureForms();
  if (fap_) ExecOverShow(*fap_, this);
}

void TDepart::ChdClick() {
  // Qt's own picker keeps its history in the user's settings: it goes into
  // the page folder, the one place the show writes to.
  if (!place_.pagePath.empty()) {
    const QString pageFolder = QFileInfo(QFile::decodeName(place_.pagePath.c_str())).path();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, pageFolder);
  }
  const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Choisissez un dossier :"), QString(),
                                                           QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return;
  const std::string chosen = QFile::encodeName(folder).toStdString();
  // The chosen folder becomes the working folder, as the user expects of
  // relative names. One that cannot be entered cannot be listed either: the
  // show starts there all the same and stays black, as it always has, and
  // stderr says why.
  std::string why;
  if (place_.enterFolder && !place_.enterFolder(chosen, why))
    std::fprintf(stderr, "kalivue: cannot enter the folder '%s': %s\n", chosen.c_str(), why.c_str());
  sequencer_->ChangeFolder(chosen);
  // A new folder, a new cycle of its own.
  if (shuffleOn_) {
    ShuffleOn(false);
    ShuffleOn(true);
  }
}

void TDepart::ShuffleOn(bool on) {
  if (on == shuffleOn_) return;
  shuffleOn_ = on;
  if (!on) {
    sequencer_->SetOrder(nullptr);
    journal_.reset();
    return;
  }
  const int shown = state_.CurrentIndex >= 0 ? state_.CurrentIndex : -1;
  shuffle_.SetListener({});
  shuffle_.Begin(fl_.Count(), shown);
  sequencer_->SetOrder(&shuffle_);
  if (begun_) KeepCycle(false);
}

// From the show's start on, the cycle's place is kept in the state file; at
// the start a cycle of the same folder goes on where it was.
void TDepart::KeepCycle(bool resume) {
  if (place_.stateFolder.empty()) return;
  journal_ = std::make_unique<CycleJournal>(place_.stateFolder + "/shuffle", state_.ShowFolder);
  std::unordered_set<std::string> shown = resume ? journal_->Read() : std::unordered_set<std::string>{};
  if (shown.empty()) journal_->Begin();
  else shuffle_.Resume(std::move(shown), [this](int index) -> const std::string& { return fl_.Item(index); });
  shuffle_.SetListener({[this] { journal_->Begin(); }, [this](int index) { journal_->Append(fl_.Item(index)); }});
}

void TDepart::QuitterClick() {
  pace_.Stop();
  Guarded([this] { music_.StopMusic(); });
  FormClose();
  sequencer_->CheckEnd();
}

}  // namespace kalivue
