#include "screen/TDepart.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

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
#include "view/PageView.h"

namespace kalivue {
namespace {

constexpr int kPointerIdleMs = 2000;
// When the bar and the about box are made if the first reveal has not ended.
constexpr int kFormsAtTheLatestMs = 3000;

}  // namespace

TDepart::TDepart(std::unique_ptr<TimerBackend> timerBackend, std::unique_ptr<MediaPlayer> player,
                 const std::string& firstPicture, const ShowOptions& options,
                 std::function<void(const OptionChange&)> remember)
    : options_(options),
      remember_(std::move(remember)),
      screen_(QString::fromStdString(options_.screen)),
      timer1_(std::move(timerBackend)),
      fl_("*.bmp;*.gif;*.jpg"),
      fs_("*.wav;*.mid"),
      pop_(new ShowMenu(this)),
      pace_(timer1_, *pop_),
      trait_(new QWidget(this)),
      cache_(new QWidget(this)),
      wb_(new PageView(this)),
      mp_(player ? std::move(player) : std::make_unique<LoadedMediaPlayer>()),
      music_(state_.MusicOn, state_.MusicAvailable, *mp_) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::PreventContextMenu);
  setMouseTracking(true);
  try {
    pagePath_ = SlidePagePath();
  } catch (const std::exception& error) {
    // The screen still comes up; the show's start then says why it cannot.
    pagePathError_ = error.what();
  }
  writer_ = std::make_unique<PageWriter>(
      state_.PageBusy, state_.PageFile, im_, pagePath_,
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
                                                      [this] { EndShow(); }});
  music_.SetAmbiancesonore1(pop_->Ambiancesonore1);
  music_.SetBmusEnabler([this](bool enabled) {
    bmusEnabled_ = enabled;
    if (commandes_) commandes_->SetMusicButtonEnabled(enabled);
  });
  FormCreate();
  screen_.OnChange([this](const ScreenInfo& screen) { FollowScreen(screen); });
  pop_->Zoomautomatique1->setChecked(options_.fullScreen);
  pop_->ShowOptionMarks(options_);
  ApplyOptions();
  StartAt(firstPicture);
  PrepareFirstSlide();

  connect(wb_, &PageView::TransitionFinished, this, &TDepart::EnsureForms);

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

void TDepart::StartAt(const std::string& name) {
  const std::vector<std::string>& items = fl_.Items();
  const auto found = std::find(items.begin(), items.end(), name);
  if (found != items.end()) firstIndex_ = static_cast<int>(found - items.begin());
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
  state_.ShowFolder = WorkingFolder();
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
  Guarded([this] { music_.SetUpMusic(fs_.Items(), options_.music); });
}

void TDepart::BeginShow() {
  Guarded([this] {
    pace_.TakeDefaultDelay(DelayItemFor(options_.delayInterval).value_or(kDefaultDelayItem));
    if (!pagePathError_.empty()) throw PageFileError(pagePathError_);
    sequencer_->StartShow(firstIndex_);
  });
  awake_.Hold(QStringLiteral("Diaporama en cours"));
  QTimer::singleShot(kFormsAtTheLatestMs, this, &TDepart::EnsureForms);
}

void TDepart::PrepareFirstSlide() {
  // The first picture decodes in the background while the window comes up
  // and the sound track opens, so that it is ready at the first tick; so are
  // the frames of its reveal.
  if (fl_.Count() == 0) return;
  wb_->PrepareFrames(screen_.Size());
  try {
    const std::string first = state_.ShowFolder + fl_.Item(firstIndex_);
    const Placement place = writer_->Fit(first);
    wb_->Prefetch(first, place.width, place.height);
  } catch (const std::exception&) {
    // The first tick reports a picture that cannot be read.
  }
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
  if (state_.PageBusy && state_.PageFile.IsOpen()) state_.PageFile.CloseQuietly();
  if (!pagePath_.empty()) ::unlink(pagePath_.c_str());
  awake_.Release();
}

void TDepart::closeEvent(QCloseEvent* event) {
  // A close from the window system (Alt+F4, session end) ends the program as
  // a quit does.
  if (pace_.Running()) {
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
  else if (picked == pop_->Sousdossiers) SousdossiersClick();
  else if (picked == pop_->Ordrealeatoire) OrdrealeatoireClick();
  else if (picked == pop_->Sanssurveillance) SanssurveillanceClick();
  else if (picked == pop_->Fondflou) FondflouClick();
  else if (picked == pop_->Legende) LegendeClick();
  else if (const auto choice = pop_->TransitionPicked(picked)) TransitionsClick(*choice);
  else if (const auto screen = pop_->ScreenPicked(picked)) EcranClick(*screen);
}

void TDepart::EcranClick(const QString& screen) {
  const std::string name = screen.toStdString();
  Choose([name](ShowOptions& options) { options.screen = name; });
  screen_.Choose(screen);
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

void TDepart::SousdossiersClick() {
  const bool on = !options_.subfolders;
  Choose([on](ShowOptions& options) { options.subfolders = on; });
  ApplySubfolders();
}

void TDepart::OrdrealeatoireClick() {
  const bool on = !options_.shuffle;
  Choose([on](ShowOptions& options) { options.shuffle = on; });
  ApplyShuffle();
}

void TDepart::SanssurveillanceClick() {
  const bool on = !options_.unattended;
  Choose([on](ShowOptions& options) { options.unattended = on; });
  ApplyUnattended();
}

void TDepart::FondflouClick() {
  const BackgroundFill fill = options_.fill == BackgroundFill::Blur ? BackgroundFill::Black : BackgroundFill::Blur;
  Choose([fill](ShowOptions& options) { options.fill = fill; });
  ApplyFill();
}

void TDepart::LegendeClick() {
  const bool on = !options_.caption;
  Choose([on](ShowOptions& options) { options.caption = on; });
  ApplyCaption();
}

void TDepart::TransitionsClick(TransitionChoice choice) {
  Choose([choice](ShowOptions& options) { options.transition = choice; });
  ApplyTransition();
}

void TDepart::ApplyOptions() {
  ApplySubfolders();
  ApplyShuffle();
  ApplyUnattended();
  ApplyTransition();
  ApplyFill();
  ApplyCaption();
}

void TDepart::ApplySubfolders() {}
void TDepart::ApplyShuffle() {}
void TDepart::ApplyUnattended() {}
void TDepart::ApplyTransition() {}
void TDepart::ApplyFill() {}
void TDepart::ApplyCaption() {}

void TDepart::Infos1Click() {
  EnsureForms();
  if (fap_) ExecOverShow(*fap_, this);
}

void TDepart::ChdClick() {
  // Qt's own picker keeps its history in the user's settings: it goes into
  // the page folder, the one place the show writes to.
  if (!pagePath_.empty()) {
    const QString pageFolder = QFileInfo(QFile::decodeName(pagePath_.c_str())).path();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, pageFolder);
  }
  const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Choisissez un dossier :"), QString(),
                                                           QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return;
  sequencer_->ChangeFolder(QFile::encodeName(folder).toStdString());
}

void TDepart::QuitterClick() {
  pace_.Stop();
  Guarded([this] { music_.StopMusic(); });
  FormClose();
  sequencer_->CheckEnd();
}

}  // namespace kalivue
