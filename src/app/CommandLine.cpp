// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <QCommandLineParser>
#include <QStringList>

namespace kalivue {
namespace {

constexpr const char* kVersion = KALIVUE_VERSION;

// The options every Qt program accepts, taken by QApplication itself. The
// parser must know them to let them through; they stay out of --help.
constexpr const char* kQtValueOptions[] = {"platform",        "platformpluginpath", "platformtheme", "plugin",
                                           "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
                                           "display",         "geometry",           "name",          "style",
                                           "stylesheet",      "qmljsdebugger"};
constexpr const char* kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

QString Quoted(const std::string& path) { return QStringLiteral("'%1'").arg(QString::fromLocal8Bit(path)); }

CommandLine Failed(const QString& why) {
  CommandLine line;
  line.action = CommandLine::Action::Fail;
  QString text = why;
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  line.text = QStringLiteral("kalivue: %1. Try 'kalivue --help'.\n").arg(text).toStdString();
  return line;
}

// The argument's own bytes: a folder name that is not valid UTF-8 must still
// lead to that folder, which the decoded text cannot.
std::string RawArgument(const QString& decoded, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i)
    if (QString::fromLocal8Bit(argv[i]) == decoded) return argv[i];
  return decoded.toStdString();
}

bool CanList(const std::string& folder) {
  // Listed, and entered: the show's folder becomes the working folder.
  if (::access(folder.c_str(), X_OK) != 0) return false;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  ::closedir(dir);
  return true;
}

}  // namespace

// FOLDER, or a file whose folder is shown starting at that file.
CommandLine ResolveShowPath(CommandLine line) {
  if (line.action != CommandLine::Action::Show || line.path.empty()) return line;
  const std::string& path = line.path;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int error = errno;
    return Failed(error == ENOENT ? QStringLiteral("%1 does not exist").arg(Quoted(path))
                                  : QStringLiteral("cannot open %1: %2").arg(Quoted(path), std::strerror(error)));
  }
  if (S_ISDIR(info.st_mode)) {
    line.folder = path;
  } else {
    const std::filesystem::path file(path);
    line.folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    line.picture = file.filename().string();
  }
  if (!CanList(line.folder)) return Failed(QStringLiteral("cannot read the folder %1").arg(Quoted(line.folder)));
  return line;
}

namespace {

// Without the application object, which needs a display, Qt's parser knows
// neither the program's name nor Qt's options: both are filled in here.
QString HelpText(const QCommandLineParser& parser, bool withQtOptions) {
  QString text = parser.helpText();
  text.replace(QStringLiteral("<executable_name>"), QStringLiteral("kalivue"));
  if (!withQtOptions) return text;
  text += QStringLiteral("\nQt's options, as for every Qt program:\n");
  for (const char* name : kQtValueOptions) text += QStringLiteral("  -%1 <value>\n").arg(QLatin1String(name));
  for (const char* name : kQtFlagOptions) text += QStringLiteral("  -%1\n").arg(QLatin1String(name));
  return text;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Shows the pictures of a folder full screen, one after the other, with transitions and music."));
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("FOLDER|FILE"),
                               QStringLiteral("The folder to show (by default the working folder), or a picture: "
                                              "its folder is shown, starting at it."),
                               QStringLiteral("[FOLDER|FILE]"));
  for (const char* name : kQtValueOptions) {
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : kQtFlagOptions) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  const QCommandLineOption subfolders(QStringLiteral("subfolders"),
                                      QStringLiteral("Show the pictures of every subfolder too."));
  const QCommandLineOption shuffle(QStringLiteral("shuffle"),
                                   QStringLiteral("Show the pictures in a random order, each once per round."));
  const QCommandLineOption unattended(
      QStringLiteral("unattended"),
      QStringLiteral("Never stop on a message: write it to standard error and show it for a moment."));
  const QCommandLineOption screen(QStringLiteral("screen"),
                                  QStringLiteral("The screen to show on, by name or by number from 1."),
                                  QStringLiteral("NAME|NUMBER"));
  const QCommandLineOption listScreens(QStringLiteral("list-screens"), QStringLiteral("List the screens and exit."));
  const QCommandLineOption transition(QStringLiteral("transition"),
                                      QStringLiteral("How pictures come in: random, fade, none, or a reveal 0 to 22."),
                                      QStringLiteral("random|fade|none|0..22"));
  const QCommandLineOption fill(QStringLiteral("fill"),
                                QStringLiteral("Around a picture that does not fill the screen: black, or the picture "
                                               "itself blurred."),
                                QStringLiteral("black|blur"));
  const QCommandLineOption caption(QStringLiteral("caption"),
                                   QStringLiteral("Show the date each photo was taken under it."));
  parser.addOptions({subfolders, shuffle, unattended, screen, listScreens, transition, fill, caption});

  QStringList arguments{QStringLiteral("kalivue")};
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (!parser.parse(arguments)) return Failed(parser.errorText());

  CommandLine line;
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    line.action = CommandLine::Action::PrintHelp;
    line.text = HelpText(parser, parser.isSet(QStringLiteral("help-all"))).toStdString();
    return line;
  }
  if (parser.isSet(version)) {
    line.action = CommandLine::Action::PrintVersion;
    line.text = std::string("kalivue ") + kVersion + "\n";
    return line;
  }
  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 1) return Failed(QStringLiteral("one folder at most, %1 given").arg(positional.size()));
  if (!positional.isEmpty()) {
    if (positional.first().isEmpty()) return Failed(QStringLiteral("the folder name is empty"));
    line.path = RawArgument(positional.first(), argc, argv);
  }
  line.platformGiven = parser.isSet(QStringLiteral("platform"));
  if (parser.isSet(subfolders)) line.subfolders = true;
  if (parser.isSet(shuffle)) line.shuffle = true;
  if (parser.isSet(unattended)) line.unattended = true;
  if (parser.isSet(caption)) line.caption = true;
  if (parser.isSet(screen)) {
    const QString name = parser.value(screen);
    if (name.isEmpty()) return Failed(QStringLiteral("the screen name is empty"));
    line.screen = name.toStdString();
  }
  if (parser.isSet(transition)) {
    TransitionChoice choice;
    if (!ParseTransition(parser.value(transition).toStdString(), choice))
      return Failed(
          QStringLiteral("unknown transition '%1': random, fade, none or 0 to 22").arg(parser.value(transition)));
    line.transition = choice;
  }
  if (parser.isSet(fill)) {
    BackgroundFill choice = BackgroundFill::Black;
    if (!ParseFill(parser.value(fill).toStdString(), choice))
      return Failed(QStringLiteral("unknown fill '%1': black or blur").arg(parser.value(fill)));
    line.fill = choice;
  }
  if (parser.isSet(listScreens)) line.action = CommandLine::Action::ListScreens;
  return line;
}

ShowOptions WithCommandLine(ShowOptions options, const CommandLine& line) {
  if (line.subfolders) options.subfolders = *line.subfolders;
  if (line.shuffle) options.shuffle = *line.shuffle;
  if (line.unattended) options.unattended = *line.unattended;
  if (line.caption) options.caption = *line.caption;
  if (line.screen) options.screen = *line.screen;
  if (line.transition) options.transition = *line.transition;
  if (line.fill) options.fill = *line.fill;
  return options;
}

}  // namespace kalivue
