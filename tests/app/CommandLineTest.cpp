// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace kalivue {
namespace {

using Action = CommandLine::Action;

// Runs command lines through two steps, ParseCommandLine for the words and ResolveShowPath for the
// disk, and checks the CommandLine that comes out: its action, its text, and the folder and
// picture to show. Parse puts the program name in front and does both steps at once; one test
// keeps them apart. The fixture gives the tests a real folder with a picture and a subfolder.
// Choices are checked by laying the parsed line over remembered ShowOptions with WithCommandLine,
// which shows both what was given and what was left alone.
CommandLine Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "kalivue");
  // These point into the strings of arguments, so they are taken after the insert: an insert can
  // move the strings and leave earlier pointers dangling.
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return ResolveShowPath(ParseCommandLine(static_cast<int>(argv.size()), argv.data()));
}

class CommandLineTest : public ::testing::Test {
 protected:
  CommandLineTest() {
    // The content is no picture; the tests need only a regular file of this name. The temporary
    // stream closes at the end of the statement, so the file is on disk before a test starts.
    std::ofstream(root_ + "/b.jpg") << "x";
    mkdir((root_ + "/sub").c_str(), 0700);
  }
  // Declared before root_, which is initialised from it. It removes the folder and its contents
  // when the fixture goes.
  QTemporaryDir dir_;
  std::string root_ = dir_.path().toStdString();
};

// A folder keeps the spelling it was given, a closing slash included, while a file is split: root_
// + "/b.jpg" gives the folder root_ and the picture "b.jpg". With no path both stay empty, and
// that is still Show.
TEST_F(CommandLineTest, WhatToShow) {
  struct Case {
    std::vector<std::string> arguments;
    std::string folder, picture;
    bool platformGiven;
  };
  // The value of a Qt option must be taken along with it: in "-platform offscreen" and root_, a
  // stray "offscreen" would count as a second folder, and two folders are a mistake.
  const std::vector<Case> cases = {
      {{}, "", "", false},
      {{root_}, root_, "", false},
      {{root_ + "/sub/"}, root_ + "/sub/", "", false},
      {{root_ + "/b.jpg"}, root_, "b.jpg", false},
      {{"--", root_}, root_, "", false},
      // Qt's own options pass, whatever their spelling, before or after.
      {{"-platform", "offscreen", root_}, root_, "", true},
      {{root_, "--platform=offscreen", "-reverse"}, root_, "", true},
      {{"-style", "fusion", "-display", ":7"}, "", "", false},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.arguments);
    // front() on an empty vector is undefined, so the case without arguments gets a label of its
    // own.
    const std::string label = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(line.action, Action::Show) << label << ": " << line.text;
    EXPECT_EQ(line.folder, c.folder) << label;
    EXPECT_EQ(line.picture, c.picture) << label;
    EXPECT_EQ(line.platformGiven, c.platformGiven) << label;
  }
}

TEST_F(CommandLineTest, AFileInTheWorkingFolderIsShownFromThere) {
  const std::filesystem::path before = std::filesystem::current_path();
  // The working folder belongs to the whole process. Parse must run while it is root_, because
  // "b.jpg" is looked up from there, and it is put back before the fixture removes root_.
  std::filesystem::current_path(root_);
  const CommandLine line = Parse({"b.jpg"});
  std::filesystem::current_path(before);
  EXPECT_EQ(line.folder, ".");
  EXPECT_EQ(line.picture, "b.jpg");
}

TEST_F(CommandLineTest, AFolderNameThatIsNotUtf8KeepsItsBytes) {
  // A lone byte e9 is "é" in Latin-1 but no valid UTF-8. A path that went through QString on its
  // way would come back with another character in its place, so the folder is compared as plain
  // bytes.
  const std::string odd = root_ + "/caf\xe9";
  ASSERT_EQ(mkdir(odd.c_str(), 0700), 0);
  const CommandLine line = Parse({odd});
  EXPECT_EQ(line.action, Action::Show) << line.text;
  EXPECT_EQ(line.folder, odd);
  // Qt cannot spell this name to remove it.
  rmdir(odd.c_str());
}

// The parse itself never waits on a file system: a share that does not
// answer is looked at later, with the screen covered.
TEST_F(CommandLineTest, ThePathIsLookedAtOnlyWhenResolved) {
  const std::string missing = root_ + "/missing";
  // Calls ParseCommandLine directly, since the helper Parse would resolve the path at once. This
  // vector owns the strings argv points to.
  const std::vector<std::string> arguments = {"kalivue", missing};
  const std::vector<const char*> argv = {arguments[0].c_str(), arguments[1].c_str()};
  const CommandLine line = ParseCommandLine(2, argv.data());
  // Until it is resolved, a missing path is still Show: it waits in path, and folder stays empty.
  // The same line turns to Fail in ResolveShowPath.
  EXPECT_EQ(line.action, Action::Show) << line.text;
  EXPECT_EQ(line.path, missing);
  EXPECT_EQ(line.folder, "");
  EXPECT_EQ(ResolveShowPath(line).action, Action::Fail);
}

TEST_F(CommandLineTest, HelpAndVersion) {
  for (const char* option : {"--help", "-h", "--help-all"}) {
    // The path beside the option must not count: ResolveShowPath has to leave a PrintHelp line as
    // it is, whether or not the folder exists.
    const CommandLine line = Parse({option, "/nowhere"});
    EXPECT_EQ(line.action, Action::PrintHelp) << option;
    EXPECT_NE(line.text.find("Usage: kalivue [options] [FOLDER|FILE]"), std::string::npos) << line.text;
    const bool listsQtOptions = line.text.find("-platform") != std::string::npos;
    // Compares two flags, so it checks both ways: --help-all must list Qt's options, and the two
    // shorter forms must not.
    EXPECT_EQ(listsQtOptions, std::string(option) == "--help-all") << option;
  }
  EXPECT_NE(Parse({"--help-all"}).text.find("  -platform <value>\n"), std::string::npos);
  const std::string help = Parse({"--help"}).text;
  for (const char* option : {"--clip-length <SECONDS>", "--clip-sound ", "--live-photos <still|motion>"})
    EXPECT_NE(help.find(option), std::string::npos) << option << " in:\n" << help;
  for (const char* option : {"--version", "-v"}) {
    const CommandLine line = Parse({option});
    EXPECT_EQ(line.action, Action::PrintVersion) << option;
    // rfind from position 0 can match only at the start, so this asks whether the text begins with
    // the name.
    EXPECT_EQ(line.text.rfind("kalivue ", 0), 0u) << line.text;
  }
}

TEST_F(CommandLineTest, MistakesGiveOneLine) {
  struct Case {
    std::vector<std::string> arguments;
    // A fragment of the message, not all of it: the first case of an option may spell out the
    // range, and later ones just the refused value.
    std::string says;
  };
  // Many values lie just outside a limit: transition 23 follows the last one, 22, and 86401 is a
  // day of 86400 seconds plus one. "-1" after an option that takes a value is read as that value,
  // not as an unknown option.
  const std::vector<Case> cases = {
      {{"--bogus"}, "Unknown option 'bogus'"},
      {{"-x"}, "Unknown option 'x'"},
      {{root_, root_}, "one folder at most, 2 given"},
      {{root_ + "/missing"}, "'" + root_ + "/missing' does not exist"},
      {{root_ + "/b.jpg/"}, "Not a directory"},
      {{""}, "the folder name is empty"},
      {{"-platform"}, "Missing value after '-platform'"},
      {{"--transition", "23"}, "unknown transition '23'"},
      {{"--transition", "Fade"}, "unknown transition 'Fade'"},
      {{"--transition", "-1"}, "unknown transition '-1'"},
      {{"--fill", "grey"}, "unknown fill 'grey'"},
      {{"--clip-length", "-1"}, "clip length '-1' is not a number of seconds"},
      {{"--clip-length", "86401"}, "clip length '86401'"},
      {{"--clip-length", "2min"}, "clip length '2min'"},
      {{"--live-photos", "yes"}, "unknown live photo mode 'yes'"},
      {{"--delay", "0"}, "delay '0' is not a number of seconds from 1 to 86400"},
      {{"--delay", "86401"}, "delay '86401'"},
      {{"--delay", "-3"}, "delay '-3'"},
      {{"--delay", "1m"}, "delay '1m'"},
      {{"--delay", ""}, "delay ''"},
      {{"--delay"}, "Missing value after '--delay'"},
      {{"--transition-time", "0"}, "transition time '0' is not a number of seconds from 1 to 10"},
      {{"--transition-time", "11"}, "transition time '11'"},
      {{"--transition-time", "1.5"}, "transition time '1.5'"},
      {{"--awake", "mon-fry 07:00-23:00"}, "awake schedule 'mon-fry 07:00-23:00': unknown day 'fry'"},
      {{"--awake", ""}, "awake schedule '': it is empty"},
      {{"--screen", ""}, "the screen name is empty"},
      {{"--remote", "0"}, "cannot read the remote's address '0'"},
      {{"--remote", "65536"}, "remote's address '65536'"},
      {{"--remote", "frame.local:8642"}, "remote's address 'frame.local:8642'"},
      {{"--remote", "127.0.0.1:"}, "remote's address '127.0.0.1:'"},
      {{"--remote", "::1:8642"}, "remote's address '::1:8642'"},
      {{"--screen"}, "Missing value after '--screen'"},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.arguments);
    EXPECT_EQ(line.action, Action::Fail) << c.arguments.front();
    EXPECT_EQ(line.text.rfind("kalivue: ", 0), 0u) << line.text;
    EXPECT_NE(line.text.find(c.says), std::string::npos) << line.text;
    // The first line break must be the last character. An empty text would pass here, as npos
    // equals size_t 0 - 1, but the check for the prefix refuses it.
    EXPECT_EQ(line.text.find('\n'), line.text.size() - 1) << line.text;
  }
}

TEST_F(CommandLineTest, ShowOptionsWinOverTheRememberedOnesForTheRun) {
  // Values that differ from what the line below gives, so that a choice lost or wrongly reset
  // shows up in the comparison.
  ShowOptions remembered;
  remembered.shuffle = true;
  remembered.screen = "HDMI-1";
  remembered.delay = 10;
  remembered.transitionTime = 3;
  remembered.transition = {TransitionMode::Fade, 0};
  // Nothing given: the remembered options stand.
  EXPECT_EQ(WithCommandLine(remembered, Parse({root_})), remembered);

  const CommandLine line = Parse(
      {"--subfolders", "--unattended", "--caption", "--screen", "2", "--transition", "7", "--fill", "blur", root_});
  ASSERT_EQ(line.action, Action::Show) << line.text;
  EXPECT_EQ(line.folder, root_);
  // Starts as a copy, so what the line does not name must survive: shuffle, the delay of 10 and
  // the transition time of 3.
  ShowOptions expected = remembered;
  expected.subfolders = expected.unattended = expected.caption = true;
  expected.screen = "2";
  expected.transition = {TransitionMode::Reveal, 7};
  expected.fill = BackgroundFill::Blur;
  EXPECT_EQ(WithCommandLine(remembered, line), expected);

  // A word picks a mode and a number picks a Reveal, 0 to 22. The remembered Fade makes "random" a
  // real change: given on the line, it must win although it is the default choice.
  for (const auto& [text, choice] :
       std::vector<std::pair<std::string, TransitionChoice>>{{"random", {}},
                                                             {"fade", {TransitionMode::Fade, 0}},
                                                             {"none", {TransitionMode::None, 0}},
                                                             {"0", {TransitionMode::Reveal, 0}},
                                                             {"22", {TransitionMode::Reveal, 22}}})
    EXPECT_EQ(WithCommandLine(remembered, Parse({"--transition", text})).transition, choice) << text;
  EXPECT_EQ(Parse({"--list-screens"}).action, Action::ListScreens);

  // Any length up to a day, not only the menu's.
  for (int seconds : {0, 45, 86400})
    EXPECT_EQ(WithCommandLine(remembered, Parse({"--clip-length", std::to_string(seconds)})).clipLength, seconds);
  const ShowOptions clips = WithCommandLine(remembered, Parse({"--clip-sound", "--live-photos", "motion"}));
  EXPECT_TRUE(clips.clipSound);
  EXPECT_EQ(clips.livePhotos, LivePhotos::Motion);
  // "still" has to undo a remembered "motion"; it must not pass for nothing given.
  EXPECT_EQ(WithCommandLine(clips, Parse({"--live-photos", "still"})).livePhotos, LivePhotos::Still);

  // Any delay from a second to a day, and a transition of 1 to 10 s.
  for (int seconds : {1, 42, 86400}) {
    const ShowOptions paced =
        WithCommandLine(remembered, Parse({"--delay", std::to_string(seconds), "--transition-time", "10"}));
    EXPECT_EQ(paced.delay, seconds);
    EXPECT_EQ(paced.transitionTime, 10);
    // The interval is in milliseconds and holds the transition too: a delay of 42 with a
    // transition of 10 gives 52000.
    EXPECT_EQ(DelayInterval(paced), (seconds + 10) * 1000);
  }
  EXPECT_EQ(WithCommandLine(remembered, Parse({"--transition-time", "1"})).transitionTime, 1);
  EXPECT_EQ(WithCommandLine(remembered, Parse({"--awake", " sat,sun 08:00-23:59 "})).awake, "sat,sun 08:00-23:59");
  for (const std::string where : {"8642", "127.0.0.1:8642", "[::1]:8642", "0.0.0.0:80"})
    EXPECT_EQ(WithCommandLine(remembered, Parse({"--remote", where})).remote, where);
  // The brackets set the colons of an IPv6 address apart from the one before the port, and they
  // come off in the result. Without them "::1:8642" is refused above. A port alone leaves the
  // address empty.
  EXPECT_EQ(ParseRemote("[::1]:8642"), (RemoteAddress{"::1", 8642}));
  EXPECT_EQ(ParseRemote("8642"), (RemoteAddress{"", 8642}));
}

TEST_F(CommandLineTest, AFolderThatCannotBeReadIsAMistake) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder; the real-window test runs this as nobody";
  const std::string locked = root_ + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0), 0);
  std::ofstream(root_ + "/sub/c.jpg") << "x";
  // Read and write without search permission: the folder's names can be listed, but c.jpg cannot
  // be reached. The picture is written first, since creating it needs that permission too.
  chmod((root_ + "/sub").c_str(), 0600);
  EXPECT_EQ(Parse({locked}).action, Action::Fail);
  const CommandLine line = Parse({root_ + "/sub/c.jpg"});
  EXPECT_EQ(line.action, Action::Fail);
  EXPECT_NE(line.text.find("cannot"), std::string::npos) << line.text;
  // Gives the permission back so that QTemporaryDir can delete c.jpg.
  chmod((root_ + "/sub").c_str(), 0700);
}

}  // namespace
}  // namespace kalivue
