// SPDX-License-Identifier: GPL-3.0-or-later
// Kalivue: a full-screen slideshow of the pictures of the folder it starts in.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>

#include "app/CommandLine.h"
#include "app/DesktopLanguage.h"
#include "app/ErrorBox.h"
#include "app/FolderEntry.h"
#include "app/SettingsFile.h"
#include "app/ShowAssembly.h"
#include "app/StateFolder.h"
#include "app/WaitingScreen.h"
#include "base/ErrorReport.h"
#include "page/PageFile.h"
#include "screen/ChosenScreen.h"
#include "screen/ScreenChoice.h"
#include "show/FileList.h"

namespace {

// A folder on a local disk answers well within this; past it the program
// goes on starting and covers the screen while it waits.
constexpr std::chrono::milliseconds kFolderAnswer{300};
// How long the black screen stays under the show's as it comes up.
constexpr int kCoverOverlapMs = 1000;

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the show as Escape does, so the page file goes too.
// Caught from the start; what they do is tied to a window by HookQuit.
void CatchQuitSignals() {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void HookQuit(QObject* owner, std::function<void()> quit) {
  if (signalPipe[0] < 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [quit = std::move(quit)] {
    char byte;
    bool signalled = false;
    while (::read(signalPipe[0], &byte, 1) > 0) signalled = true;
    if (signalled) quit();
  });
}

// Every choice of the menu goes into the file at once: a frame may lose its
// power at any time.
class RememberedOptions {
 public:
  RememberedOptions() : path_(kalivue::SettingsPath()) {
    std::string warning;
    options_ = kalivue::ReadSettings(path_, warning);
    if (!warning.empty()) std::fprintf(stderr, "kalivue: %s\n", warning.c_str());
  }

  const kalivue::ShowOptions& Options() const { return options_; }

  void Remember(const kalivue::OptionChange& change) {
    change(options_);
    std::string warning;
    if (!kalivue::WriteSettings(path_, options_, warning) && !warned_) {
      warned_ = true;
      std::fprintf(stderr, "kalivue: %s\n", warning.c_str());
    }
  }

 private:
  QString path_;
  kalivue::ShowOptions options_;
  bool warned_ = false;
};

// Options for the clips' player beyond the program's own, for tests and
// benchmarks: "ao=pcm,ao-pcm-file=/tmp/heard.wav".
std::string ClipOptionsFromEnvironment() {
  const char* options = std::getenv("KALIVUE_MPV_OPTIONS");
  return options != nullptr ? options : "";
}

kalivue::ShowPlace ShowPlaceAtStart(std::string firstPicture) {
  kalivue::ShowPlace place;
  place.folder = kalivue::WorkingFolder();
  place.firstPicture = std::move(firstPicture);
  try {
    place.pagePath = kalivue::SlidePagePath();
  } catch (const std::exception& error) {
    place.pagePathError = error.what();
  }
  place.enterFolder = kalivue::EnterFolder;
  return place;
}

// Qt's own folder picker keeps its history in the user's settings: it goes
// into the page folder, the one place the show writes to.
void KeepPickerHistoryBeside(const std::string& pagePath) {
  if (pagePath.empty()) return;
  const QString pageFolder = QFileInfo(QFile::decodeName(pagePath.c_str())).path();
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, pageFolder);
}

}  // namespace

int main(int argc, char** argv) {
  const kalivue::CommandLine line = kalivue::ParseCommandLine(argc, argv);
  if (line.action != kalivue::CommandLine::Action::Show && line.action != kalivue::CommandLine::Action::ListScreens) {
    std::fputs(line.text.c_str(), line.action == kalivue::CommandLine::Action::Fail ? stderr : stdout);
    return line.action == kalivue::CommandLine::Action::Fail ? kalivue::kUsageError : 0;
  }
  const auto mistake = [](const kalivue::FolderEntry& entry) {
    std::fputs(entry.Line().text.c_str(), stderr);
    return kalivue::kUsageError;
  };
  // A folder that answers at once is entered before anything else; one on a
  // share that does not answer is waited for with the screen covered.
  std::optional<kalivue::FolderEntry> entry;
  if (line.action == kalivue::CommandLine::Action::Show && !line.path.empty()) {
    entry.emplace(line);
    if (entry->Wait(kFolderAnswer) == kalivue::FolderEntry::State::Failed) return mistake(*entry);
  }
  // Without any display Qt would abort; say so plainly instead.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !line.platformGiven) {
    std::fputs("Kalivue : aucun écran n'est disponible (ni DISPLAY ni WAYLAND_DISPLAY).\n", stderr);
    return 1;
  }
  // On a session that offers both, Wayland: the compositor scales an X11
  // window up on a HiDPI screen, which blurs photographs.
  if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "wayland;xcb");
  // Picture buffers of many megabytes come and go at every slide: past 1 MB
  // they go straight to the system, so a long show does not fragment the heap.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // Qt takes its own options out of argv; ours were read above.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kalivue"));
  QApplication::setDesktopFileName(QStringLiteral("org.kalivue.Kalivue"));
  kalivue::InstallQtTranslations(QLocale());
  const kalivue::ScreenList screens = kalivue::ChosenScreen::WindowSystemScreens();
  if (line.action == kalivue::CommandLine::Action::ListScreens) {
    std::fputs(kalivue::ScreenTable(screens).toLocal8Bit().constData(), stdout);
    return 0;
  }

  RememberedOptions remembered;
  kalivue::ShowOptions options = kalivue::WithCommandLine(remembered.Options(), line);
  if (const std::optional<std::string>& screen = line.Given(kalivue::ChoiceKey::screen)) {
    const std::optional<QString> named = kalivue::ScreenNamed(screens, QString::fromStdString(*screen));
    if (!named) {
      std::fprintf(stderr, "kalivue: there is no screen '%s'; the screens are: %s\n", screen->c_str(),
                   kalivue::ScreenNames(screens).toLocal8Bit().constData());
      return kalivue::kUsageError;
    }
    options.screen = named->toStdString();
  }
  CatchQuitSignals();
  std::optional<kalivue::WaitingScreen> waiting;
  const auto entered = entry ? entry->Wait(std::chrono::milliseconds(0)) : kalivue::FolderEntry::State::Entered;
  if (entered == kalivue::FolderEntry::State::Failed) return mistake(*entry);
  if (entered == kalivue::FolderEntry::State::Entering) {
    std::fprintf(stderr, "kalivue: the folder '%s' does not answer yet; the show begins when it does\n",
                 line.path.c_str());
    waiting.emplace(kalivue::ChosenScreen(QString::fromStdString(options.screen)).Current().handle, HookQuit);
    switch (waiting->WaitFor(*entry)) {
      case kalivue::WaitingScreen::Outcome::Entered: break;
      case kalivue::WaitingScreen::Outcome::Failed: return mistake(*entry);
      case kalivue::WaitingScreen::Outcome::Quit: return 0;
    }
  }
  kalivue::ShowPlace place = ShowPlaceAtStart(entry ? entry->Line().picture : std::string());
  KeepPickerHistoryBeside(place.pagePath);
  kalivue::ShowAssembly show(
      kalivue::ShowStart{options, [&remembered](const kalivue::OptionChange& change) { remembered.Remember(change); },
                         std::move(place), kalivue::StateFolder(), ClipOptionsFromEnvironment()});
  kalivue::TDepart& depart = show.Window();
  // Unattended, no box waits for a key: the text shows on the show screen
  // for a few seconds (and went to stderr, so to the journal).
  show.Choices().SetEffect(kalivue::ChoiceKey::unattended, [&show, &depart](const kalivue::ShowOptions& chosen) {
    if (chosen.unattended) kalivue::SetErrorReporter([&show](const QString& text) { show.Notice(text); });
    else kalivue::SetErrorReporter([&depart](const QString& text) { kalivue::ShowErrorBox(text, &depart); });
  });
  HookQuit(&depart, [&depart] { depart.QuitterClick(); });

  depart.showFullScreen();
  // The show's screen is up over the black one: the black one may go.
  if (waiting) QTimer::singleShot(kCoverOverlapMs, &depart, [&waiting] { waiting.reset(); });
  return app.exec();
}
