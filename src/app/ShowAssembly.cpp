// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ShowAssembly.h"

#include <utility>

#include <QTimer>

#include "about/TFap.h"
#include "base/ErrorReport.h"
#include "base/OverShow.h"
#include "controls/Tcommandes.h"
#include "music/LoadedMediaPlayer.h"
#include "page/Caption.h"
#include "pictures/ClipFormat.h"
#include "pictures/PictureFormat.h"
#include "remote/PairingBox.h"
#include "view/ClipPlayback.h"
#include "view/PageView.h"

namespace kalivue {

ShowAssembly::ShowAssembly(ShowStart start, std::unique_ptr<TimerBackend> timerBackend,
                           std::unique_ptr<MediaPlayer> player)
    : choices_(std::move(start.options), std::move(start.remember)),
      screen_(QString::fromStdString(choices_.Options().screen)),
      timer1_(std::move(timerBackend)),
      fl_(PictureMask() + ";" + ClipMask(), choices_.Options().subfolders),
      backHere_([this](std::function<void()> work) {
        QMetaObject::invokeMethod(&here_, std::move(work), Qt::QueuedConnection);
      }),
      pop_(new ShowMenu()),
      wb_(new PageView()),
      writer_(
          im_, start.place.pagePath,
          [this] {
            const QSize size = screen_.Size();
            return ScreenSize{size.width(), size.height()};
          },
          [this] { return pop_->Zoomautomatique1->isChecked(); }),
      pace_(timer1_, *pop_),
      mp_(player ? std::move(player) : std::make_unique<LoadedMediaPlayer>()),
      music_(state_.MusicOn, state_.MusicAvailable, *mp_),
      musicFinder_(music_, [this] { return choices_.Options().music; }),
      // The show screen, made last, is there before the show starts.
      sequencer_(state_, pace_, fl_, writer_, *wb_,
                 ShowScreen{[this] { depart_->PlaceView(); }, [this] { depart_->EndShow(); }, backHere_.Sender()}),
      shuffle_(sequencer_, fl_, state_, start.stateFolder),
      mpris_(RemoteCommands()),
      sleep_(AwakeClock(), MakeDisplayPower) {
  music_.SetAmbiancesonore1(pop_->Ambiancesonore1);
  music_.SetBmusEnabler([this](bool enabled) {
    bmusEnabled_ = enabled;
    if (commandes_) commandes_->SetMusicButtonEnabled(enabled);
  });
  fl_.SetListener(
      {[this](const ListEdit& edit) { sequencer_.ListEdited(edit); }, [this] { sequencer_.ListDelivered(); }});
  sequencer_.OnNewRound([this] { fl_.Rescan(); });
  // What moves on a slide holds the pace while the show waits for its end,
  // and stands still while the frame sleeps.
  QObject::connect(wb_, &PageView::ContentEnded, &here_, [this] { pace_.ContentEnded(); });
  pace_.OnAsleep([this](bool asleep) { wb_->HoldStill(asleep); });
  // A clip stands still while the show is paused.
  pace_.OnPause([this](bool paused) { wb_->PauseClip(paused); });
  // Queued: going on to the next slide puts a page on the view that tells.
  QObject::connect(
      wb_, &PageView::Undrawable, &here_,
      [this](const QString& message, bool clip) { sequencer_.SlideUndrawable(message, clip); }, Qt::QueuedConnection);
  sequencer_.SetUnattended([this] { return choices_.Options().unattended; });
  // The music gives way to a clip that sounds, and goes on where it was.
  QObject::connect(wb_, &PageView::ClipSound, &here_,
                   [this](bool sounding) { Guarded([this, sounding] { music_.Hush(sounding); }); });
  // A clip's page follows the delay in force and the clip choices of the moment.
  writer_.SetClipChoices([this] {
    const ShowOptions& options = choices_.Options();
    return ClipChoices{pace_.Delay(), options.clipSound, options.livePhotos};
  });
  wb_->SetClipOptions(ParseClipOptions(start.clipOptions));
  sequencer_.SetFirstPicture(start.place.firstPicture);
  const std::string root = start.place.folder;
  depart_ = std::make_unique<TDepart>(ShowParts{choices_, screen_, state_, fl_, pace_, sequencer_, shuffle_, music_,
                                                musicFinder_, mpris_, sleep_, pop_, wb_},
                                      std::move(start.place));
  notice_ = new ShowNotice(depart_.get());
  MakeRemote(root, start.stateFolder);
  QObject::connect(&sleep_, &FrameSleep::Changed, &here_, [this](bool asleep) { Asleep(asleep); });
  QObject::connect(&sleep_, &FrameSleep::Notice, &here_, [this](const QString& text) { notice_->Tell(text); });
  PutChoicesIntoEffect();
  depart_->SetFormMaker([this] { MakeForms(); });
}

void ShowAssembly::PutChoicesIntoEffect() {
  choices_.SetEffect(ChoiceKey::subfolders,
                     [this](const ShowOptions& options) { fl_.SetRecursive(options.subfolders); });
  choices_.SetEffect(ChoiceKey::shuffle, [this](const ShowOptions& options) { shuffle_.SetOn(options.shuffle); });
  // At the start the show is on that screen already: choosing it again moves nothing.
  choices_.SetEffect(ChoiceKey::screen,
                     [this](const ShowOptions& options) { screen_.Choose(QString::fromStdString(options.screen)); });
  choices_.SetEffect(ChoiceKey::transition,
                     [this](const ShowOptions& options) { writer_.SetTransition(options.transition); });
  // The pages' transitions last as long as chosen, and the pace waits for them.
  choices_.SetEffect(ChoiceKey::transitionTime, [this](const ShowOptions& options) {
    writer_.SetTransitionTime(options.transitionTime);
    pace_.SetTransitionTime(options.transitionTime);
  });
  choices_.SetEffect(ChoiceKey::fill,
                     [this](const ShowOptions& options) { wb_->SetBlurFill(options.fill == BackgroundFill::Blur); });
  choices_.SetEffect(ChoiceKey::caption, [this](const ShowOptions& options) { ShowCaptions(options.caption); });
  choices_.SetEffect(ChoiceKey::clipLength,
                     [this](const ShowOptions& options) { wb_->SetClipLength(options.clipLength); });
  // The schedule is looked at at once: a frame started at night sleeps
  // before its first picture.
  choices_.SetEffect(ChoiceKey::awake,
                     [this](const ShowOptions& options) { sleep_.SetSchedule(AwakeSchedule::Parse(options.awake)); });
  choices_.SetEffect(ChoiceKey::remote, [this](const ShowOptions& options) { ListenRemote(options.remote); });
  // The clip's sound and the Live Photos' mode are read as each page is
  // written (SetClipChoices): the slide on screen keeps what it has.
}

void ShowAssembly::ShowCaptions(bool on) {
  wb_->ShowCaptions(on);
  if (!on) {
    writer_.SetCaption(nullptr);
    return;
  }
  // The desktop's language is Qt's default locale, set by the program's entry.
  writer_.SetCaption([this](const std::string& picturePath, DateTaken taken) {
    return CaptionText(taken, picturePath, state_.ShowFolder, QLocale());
  });
}

void ShowAssembly::Asleep(bool asleep) {
  if (asleep) {
    Guarded([this] { music_.Rest(true); });
    depart_->ShowAsleep(true);
    pace_.Sleep();
    return;
  }
  pace_.Wake();
  depart_->ShowAsleep(false);
  // The morning begins with the next picture, not a delay after the night's
  // last; a pause, a clip playing on or the first picture still to come keep
  // their own course.
  if (pace_.Running() && state_.CurrentIndex != -1 && !sequencer_.PageBusy() && !sequencer_.StepWaiting())
    Guarded([this] { sequencer_.Timer1Timer(); });
  // Last: a clip that sounds on has taken the music's place by now.
  Guarded([this] { music_.Rest(false); });
}

MprisCommands ShowAssembly::RemoteCommands() {
  const auto guarded = [this](void (Sequencer::*step)()) {
    return [this, step] { Guarded([this, step] { (sequencer_.*step)(); }); };
  };
  // Asleep, the remote's commands that show something wake the frame, and
  // do only that.
  const auto orWake = [this](std::function<void()> command) {
    return [this, command = std::move(command)] {
      if (sleep_.Asleep()) sleep_.WakeUp();
      else command();
    };
  };
  // The show screen is there by the time a remote's command can come.
  return MprisCommands{orWake(guarded(&Sequencer::ShowNext)),      orWake(guarded(&Sequencer::ShowPrevious)),
                       orWake([this] { depart_->TogglePause(); }), orWake([this] { depart_->SetPaused(false); }),
                       [this] { depart_->SetPaused(true); },       [this] { sleep_.SleepNow(); },
                       [this] { depart_->QuitterClick(); }};
}

void ShowAssembly::MakeRemote(const std::string& root, const std::string& stateFolder) {
  remote_ = std::make_unique<RemoteControl>(
      root, stateFolder.empty() ? std::string() : stateFolder + "/remote-tokens",
      RemoteShow{[this](std::string_view name) { RemoteCommand(name); },
                 [this](ChoiceKey key, std::string value) { depart_->PickChoice(key, value); },
                 [this](std::string folder) { depart_->OpenFolder(folder); }});
  depart_->OnShowChanged([this] { PublishRemote(); });
  choices_.OnChange([this](const ShowOptions&) { PublishRemote(); });
  // The thumbnail is made from the picture as decoded, not from its file.
  QObject::connect(wb_, &PageView::PageShown, &here_, [this] { ShowRemotePicture(); });
  depart_->SetRemoteEntries([this] { OpenRemoteBox(); },
                            [this] {
                              remote_->ForgetPhones();
                              notice_->Tell(
                                  QStringLiteral("Télécommandes oubliées : chaque téléphone devra être "
                                                 "appairé de nouveau"));
                            });
}

void ShowAssembly::RemoteCommand(std::string_view name) {
  // As the desktop's remote would, waking a frame asleep.
  const MprisCommands& commands = mpris_.Commands();
  if (name == "next") commands.next();
  else if (name == "previous") commands.previous();
  else if (name == "pause") commands.pause();
  else if (name == "play") commands.play();
  else if (name == "sleep") sleep_.SleepNow();
  else if (name == "wake") sleep_.WakeUp();
}

void ShowAssembly::ListenRemote(const std::string& where) {
  remoteProblem_.clear();
  if (!remote_->Listen(where, remoteProblem_)) return;
  PublishRemote();
  if (!wb_->ShownImage().isNull()) ShowRemotePicture();
}

void ShowAssembly::ShowRemotePicture() {
  const std::string& shown = sequencer_.ShownPicture();
  // Its page's writer read its day already.
  std::optional<DateTaken> taken;
  if (!shown.empty() && writer_.LastPicture() == shown) taken = im_.Taken();
  remote_->ShowPicture(wb_->ShownImage(), shown, taken);
}

void ShowAssembly::PublishRemote() {
  if (!remote_ || !remote_->Listening()) return;
  RemoteState state;
  const std::string& folder = state_.ShowFolder;
  std::string root = remote_->Root();
  if (root.empty() || root.back() != '/') root += '/';
  // Below the first folder, relative to it; elsewhere (another folder
  // chosen in the menu), its full path.
  state.folder = folder.rfind(root, 0) == 0 ? folder.substr(root.size()) : folder;
  if (!state.folder.empty() && state.folder.back() == '/') state.folder.pop_back();
  switch (pace_.State()) {
    case PaceState::Asleep: state.state = "asleep"; break;
    case PaceState::Paused: state.state = "paused"; break;
    case PaceState::Manual: state.state = "manual"; break;
    default: state.state = "running"; break;
  }
  state.canSleep = true;
  for (const ShowChoice& choice : ShowChoices())
    if (choice.key != ChoiceKey::remote) state.choices.emplace_back(choice.name, choice.print(choices_.Options()));
  for (const ScreenInfo& screen : screen_.Screens().screens) state.screens.push_back(screen.name.toStdString());
  remote_->Publish(std::move(state));
}

void ShowAssembly::OpenRemoteBox() {
  // Asked for here first: from now on, on the usual port. Where it could
  // not listen, it tries again.
  if (!remote_->Listening()) {
    const std::string& where = choices_.Options().remote;
    choices_.Pick(ChoiceKey::remote, where.empty() ? kRemotePort : where);
  }
  PairingBox box;
  if (remote_->Listening()) {
    box.SetAddress(remote_->PairingAddress(), remote_->PairingCode());
    QObject::connect(remote_.get(), &RemoteControl::PairingChanged, &box, &PairingBox::SetAddress);
    // A code expires unused after a few minutes: the box shows the next.
    auto* renew = new QTimer(&box);
    QObject::connect(renew, &QTimer::timeout, &box, [this] { remote_->PairingCode(); });
    renew->start(30000);
  } else {
    box.SetProblem(QStringLiteral("La télécommande n'écoute pas : %1").arg(remoteProblem_));
  }
  ExecOverShow(box, depart_.get(), OverShowPlace::Centred);
}

ShowAssembly::~ShowAssembly() {
  // No tick may reach a part on its way out.
  pace_.Stop();
}

void ShowAssembly::MakeForms() {
  if (commandes_) return;
  commandes_ = std::make_unique<Tcommandes>(
      pace_, BarActions{[this] { sequencer_.ShowFirst(); }, [this] { sequencer_.ShowPrevious(); },
                        [this] { sequencer_.ShowNext(); }, [this] { sequencer_.ShowLast(); },
                        [this] { music_.ToggleMusic(); }});
  if (bmusEnabled_) commandes_->SetMusicButtonEnabled(*bmusEnabled_);
  fap_ = std::make_unique<TFap>();
  depart_->Attach(commandes_.get(), fap_.get());
}

}  // namespace kalivue
