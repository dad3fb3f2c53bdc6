// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include <QCommandLineParser>
#include <QStringList>

namespace kalivue {
namespace {

// Turns the program's arguments into a CommandLine, then lays its choices over the remembered
// options. ParseCommandLine works on the text alone: it builds the parser from Qt's option names
// and the ShowChoices table, and returns a help, version or Fail line, or one holding the path and
// the choices' values. ResolveShowPath then asks the file system about that path, so it comes
// second and may block. WithCommandLine parses the stored values once more, this time into the
// real options.
constexpr const char* kVersion = KALIVUE_VERSION;

// The options every Qt program accepts, taken by QApplication itself. The
// parser must know them to let them through; they stay out of --help.
constexpr const char* kQtValueOptions[] = {"platform",        "platformpluginpath", "platformtheme", "plugin",
                                           "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
                                           "display",         "geometry",           "name",          "style",
                                           "stylesheet",      "qmljsdebugger"};
// These take no value, so they are registered apart from the options above: a name in the wrong
// list would make the parser swallow the next argument, or leave a value behind as a positional
// one.
constexpr const char* kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

QString Quoted(const std::string& path) { return QStringLiteral("'%1'").arg(QString::fromLocal8Bit(path)); }

// The template adds its own full stop, so one that ends the reason is dropped first: "no folder."
// gives "kalivue: no folder. Try ...", not two stops.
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
  // Each argument is decoded just as ParseCommandLine decoded it, so the positional text finds the
  // bytes it came from. Index 0, the program's name, is skipped.
  for (int i = 1; i < argc; ++i)
    if (QString::fromLocal8Bit(argv[i]) == decoded) return argv[i];
  return decoded.toStdString();
}

bool CanList(const std::string& folder) {
  // Listed, and entered: the show's folder becomes the working folder.
  if (::access(folder.c_str(), X_OK) != 0) return false;
  // Opening the folder tests read permission, which X_OK does not cover: a folder its owner holds
  // with mode 0311 can be entered but not listed.
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  ::closedir(dir);
  return true;
}

}  // namespace

// FOLDER, or a file whose folder is shown starting at that file.
CommandLine ResolveShowPath(CommandLine line) {
  // An empty path leaves the folder empty too, which stands for the working folder.
  if (line.action != CommandLine::Action::Show || line.path.empty()) return line;
  const std::string& path = line.path;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // Saved at once, because building the message makes calls that may change errno.
    const int error = errno;
    return Failed(error == ENOENT ? QStringLiteral("%1 does not exist").arg(Quoted(path))
                                  : QStringLiteral("cannot open %1: %2").arg(Quoted(path), std::strerror(error)));
  }
  if (S_ISDIR(info.st_mode)) {
    line.folder = path;
  } else {
    const std::filesystem::path file(path);
    // A bare "a.jpg" has no parent path, so its folder becomes "."; "pics/a.jpg" splits into
    // "pics" and "a.jpg".
    line.folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    line.picture = file.filename().string();
  }
  if (!CanList(line.folder)) return Failed(QStringLiteral("cannot read the folder %1").arg(Quoted(line.folder)));
  return line;
}

namespace {

// Without the application object, which needs a display, Qt's parser knows
// neither the program's name nor Qt's options: both are filled in here.
QString BadValue(const ShowChoice& choice, const QString& value) {
  // A choice's own explain function comes first. Otherwise its fixed message is used, and the
  // value goes in only where there is a %1, since arg() on a text without one makes Qt print a
  // warning.
  if (choice.explain) return QString::fromStdString(choice.explain(value.toStdString()));
  const QString message = QString::fromUtf8(choice.badValue);
  return message.contains(QLatin1String("%1")) ? message.arg(value) : message;
}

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

// The checks run in a fixed order: parse errors, help, version, the path, then the choices. So
// --help beside a bad choice value still prints the help, while --help beside an unknown option
// fails.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Shows the pictures of a folder full screen, one after the other, with transitions and music."));
  // Makes "-platform xcb" one option with a value, as Qt programs take it, instead of a run of
  // one-letter flags.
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

  // The choices the command line offers, in the table's order.
  std::vector<std::pair<const ShowChoice*, QCommandLineOption>> choices;
  std::optional<QCommandLineOption> listing;
  for (const ShowChoice& choice : ShowChoices()) {
    if (!choice.option) continue;
    // A null valueSyntax becomes an empty value name, which tells Qt that the option is a flag.
    const QCommandLineOption option(QString::fromLatin1(choice.option), QString::fromUtf8(choice.help),
                                    QString::fromLatin1(choice.valueSyntax));
    parser.addOption(option);
    // The pointer is used after this loop, so the table behind ShowChoices must outlive it.
    choices.emplace_back(&choice, option);
    if (choice.listOption) {
      listing.emplace(QString::fromLatin1(choice.listOption), QString::fromUtf8(choice.listHelp));
      parser.addOption(*listing);
    }
  }

  // The parser skips the first entry as the program's name, so a fixed one stands in for argv[0].
  QStringList arguments{QStringLiteral("kalivue")};
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (!parser.parse(arguments)) return Failed(parser.errorText());

  CommandLine line;
  // addHelpOption also registers help-all, but the option it returns covers only --help, so the
  // other is asked for by name.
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
    // An explicit "" is refused here; let through, it would be taken for no path at all and show
    // the working folder.
    if (positional.first().isEmpty()) return Failed(QStringLiteral("the folder name is empty"));
    line.path = RawArgument(positional.first(), argc, argv);
  }
  line.platformGiven = parser.isSet(QStringLiteral("platform"));
  for (const auto& [choice, option] : choices) {
    if (!parser.isSet(option)) continue;
    // A flag carries no value of its own, so OnValue supplies one and the same parse function
    // serves both kinds. For an option given twice, value() returns the last.
    const QString value = choice->valueSyntax ? parser.value(option) : QString::fromStdString(OnValue(*choice));
    // An empty value is a mistake: the option would have been left out.
    ShowOptions scratch;
    // Parsing into scratch only checks the value; the text itself is what the line keeps.
    if (value.isEmpty() || !choice->parse(value.toStdString(), scratch)) return Failed(BadValue(*choice, value));
    line.choices[static_cast<std::size_t>(choice->key)] = value.toStdString();
  }
  // Set last, so a bad value or a second folder still fails when only the listing was asked for.
  if (listing && parser.isSet(*listing)) line.action = CommandLine::Action::ListScreens;
  return line;
}

// Choices not given keep their remembered value. The result of parse is not looked at, because
// ParseCommandLine stores only values that already passed it.
ShowOptions WithCommandLine(ShowOptions options, const CommandLine& line) {
  for (const ShowChoice& choice : ShowChoices())
    if (const std::optional<std::string>& value = line.Given(choice.key)) choice.parse(*value, options);
  return options;
}

}  // namespace kalivue
