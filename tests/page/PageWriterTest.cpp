// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <gtest/gtest.h>

#include <QLocale>

#include "PageTestSupport.h"
#include "page/Caption.h"
#include "page/SlidePage.h"

namespace kalivue {
namespace {

using fixtures::MakeBmp;
using fixtures::MakeExif;
using fixtures::MakeGif;
using fixtures::MakeJpeg;
using fixtures::ReadFile;
using fixtures::WriteFile;
using testing::PageRig;
using testing::Replace;

// Checks the page that PageWriter writes: its bytes, transition and caption lines, the errors it
// reports, and the path SlidePagePath chooses. Many tests build a PageRig, put made-up pictures
// into its temporary folder, call WritePage and read the page back, either as raw bytes or through
// ParseSlidePage. Golden files give the expected bytes, with @DIR@ standing for the folder. The
// rig's screen size and full-screen mark reach the writer through callbacks, so a test can change
// them between two writes. The failure tests also check that the page file is closed afterwards.
std::string Golden(const std::string& name) { return ReadFile(std::string(GOLDEN_DIR) + "/" + name); }

TEST(WritePage, PagesMatchTheGoldenFilesByteForByte) {
  // One rig serves the whole table, so each page replaces the one before it. That is what lets the
  // last case show that a shorter page leaves no tail of a longer one behind.
  PageRig rig;
  WriteFile(rig.dir / "wide.jpg", MakeJpeg({.width = 2000, .height = 1000}));
  WriteFile(rig.dir / "été à Paris & co #2 <b>.jpg", MakeJpeg({.width = 800, .height = 600}));
  WriteFile(rig.dir / "say \"cheese\"\r\nnow &quot; &x.gif", MakeGif({.screenWidth = 320, .screenHeight = 240}));
  const struct {
    const char* golden;
    std::string picture;
    bool transition;
  } cases[] = {
      {"black.htm", "", true},
      {"black.htm", "", false},
      {"picture.htm", "wide.jpg", false},
      {"picture-transition.htm", "wide.jpg", true},
      {"odd-name.htm", "été à Paris & co #2 <b>.jpg", true},
      {"quote-newline.htm", "say \"cheese\"\r\nnow &quot; &x.gif", false},
      {"black.htm", "", true},  // a shorter page over a longer one
  };
  for (const auto& c : cases) {
    // An empty name has to stay empty, since that is what asks for the black page; joined to the
    // folder it would become a path.
    rig.writer.WritePage(c.picture.empty() ? "" : rig.dir / c.picture, c.transition);
    // The temporary folder differs from run to run, so its path is put into the golden text before
    // the comparison.
    EXPECT_EQ(rig.Page(), Replace(Golden(c.golden), "@DIR@", rig.dir.path())) << c.golden;
    EXPECT_FALSE(rig.writer.PageOpen());
  }
  // Pins the length of the golden file itself, so that a change made to both the writer and the
  // file still shows up here.
  EXPECT_EQ(Golden("black.htm").size(), 1259u);
}

TEST(WritePage, EachTransitionChoiceHasItsPageEnterLine) {
  PageRig rig;
  const std::string wide = rig.dir / "wide.jpg";
  WriteFile(wide, MakeJpeg({.width = 2000, .height = 1000}));
  // This must match the golden page's line to the byte, line end included. Replace finds it there
  // and puts the case's line in its place; were it not found, the automatic page would stay
  // unchanged for the other choices.
  const std::string random = "<meta http-equiv=\"Page-Enter\" content=\"revealTrans(Duration=2,Transition=23)\">\r\n";
  const std::string automatic = Replace(Golden("picture-transition.htm"), "@DIR@", rig.dir.path());
  const std::string manual = Replace(Golden("picture.htm"), "@DIR@", rig.dir.path());
  const auto reveal = [](int seconds, int kind) {
    return "<meta http-equiv=\"Page-Enter\" content=\"revealTrans(Duration=" + std::to_string(seconds) +
           ",Transition=" + std::to_string(kind) + ")\">\r\n";
  };
  const auto blend = [](int seconds) {
    return "<meta http-equiv=\"Page-Enter\" content=\"blendTrans(Duration=" + std::to_string(seconds) + ")\">\r\n";
  };
  // Two seconds, the first show's length, give the golden pages' bytes.
  const struct {
    TransitionChoice choice;
    int seconds;
    std::string line;
    // What ParseSlidePage should report. Pages with no reveal number, faded or without a
    // transition, are expected to read back as 23, the number the random choice writes.
    bool blend;
    int reveal;
  } cases[] = {
      {{TransitionMode::Random, 0}, 2, random, false, 23},
      {{TransitionMode::Reveal, 0},
       2,
       "<meta http-equiv=\"Page-Enter\" content=\"revealTrans(Duration=2,Transition=0)\">\r\n",
       false,
       0},
      {{TransitionMode::Reveal, 22},
       2,
       "<meta http-equiv=\"Page-Enter\" content=\"revealTrans(Duration=2,Transition=22)\">\r\n",
       false,
       22},
      {{TransitionMode::Fade, 0},
       2,
       "<meta http-equiv=\"Page-Enter\" content=\"blendTrans(Duration=2)\">\r\n",
       true,
       23},
      {{TransitionMode::None, 0}, 2, "", false, 23},
      {{TransitionMode::Random, 0}, 1, reveal(1, 23), false, 23},
      {{TransitionMode::Reveal, 7}, 5, reveal(5, 7), false, 7},
      {{TransitionMode::Fade, 0}, 10, blend(10), true, 23},
      {{TransitionMode::None, 0}, 10, "", false, 23},
  };
  for (const auto& c : cases) {
    const std::string what = (c.line.empty() ? "none" : c.line) + " " + std::to_string(c.seconds);
    // The writer keeps both settings from one write to the next, so each case sets both before it
    // writes.
    rig.writer.SetTransition(c.choice);
    rig.writer.SetTransitionTime(c.seconds);
    rig.writer.WritePage(wide, true);
    // An empty line takes the whole Page-Enter line out, line end and all, so no blank line may
    // remain in the page.
    EXPECT_EQ(rig.Page(), Replace(automatic, random, c.line)) << what;
    const SlidePage page = ParseSlidePage(rig.Page());
    EXPECT_EQ(page.transition, !c.line.empty()) << what;
    EXPECT_EQ(page.blend, c.blend) << what;
    EXPECT_EQ(page.reveal, c.reveal) << what;
    // A page without the line carries no duration, and 2 is then expected whatever was set: the
    // case with None and 10 seconds reads back as 2.
    EXPECT_EQ(page.transitionSeconds, page.transition ? c.seconds : 2) << what;
    // Manual steps and the black page never carry the line.
    rig.writer.WritePage(wide, false);
    EXPECT_EQ(rig.Page(), manual) << what;
    rig.writer.WritePage("", true);
    EXPECT_EQ(rig.Page(), Golden("black.htm")) << what;
  }
}

TEST(WritePage, TheCaptionLineCarriesTheDayTakenAndReadsBack) {
  PageRig rig;
  const std::string photo = rig.dir / "photo.jpg";
  WriteFile(photo, MakeJpeg({.width = 800, .height = 600, .exif = MakeExif({.dateTaken = "2023:07:14 18:30:05"})}));
  // Before SetCaption is called the page has no caption element at all, not an empty one.
  rig.writer.WritePage(photo, true);
  EXPECT_EQ(rig.Page().find("Legende"), std::string::npos);
  EXPECT_EQ(ParseSlidePage(rig.Page()).caption, "");

  // The final slash belongs to the folder as CaptionText is given it here; the callback below
  // keeps a reference to this string, so it has to outlive the writes.
  const std::string showFolder = rig.dir.path() + "/";
  rig.writer.SetCaption([&](const std::string& path, DateTaken taken) {
    return CaptionText(taken, path, showFolder, QLocale(QLocale::French, QLocale::France));
  });
  rig.writer.WritePage(photo, true);
  EXPECT_NE(rig.Page().find("\"></div>\r\n<div id=\"Legende\">14 juillet 2023</div>\r\n</div>\r\n</body>\r\n"),
            std::string::npos);
  EXPECT_EQ(ParseSlidePage(rig.Page()).caption, "14 juillet 2023");

  // No date in the picture: the file's; from a subfolder: its name too.
  ASSERT_EQ(::mkdir((rig.dir / "Été 2021").c_str(), 0700), 0);
  const std::string old = rig.dir / "Été 2021/old.bmp";
  WriteFile(old, MakeBmp({.width = 30, .height = 20}));
  // Noon keeps the day the same in local time from UTC-12 to UTC+11, so the expected caption does
  // not hang on the time zone of the machine.
  const timespec noon{1612353600, 0};  // 2021-02-03 12:00 UTC
  // utimensat takes the access time first and the modification time second; both get the same
  // value.
  const timespec times[2] = {noon, noon};
  ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
  rig.writer.WritePage(old, false);
  // Letters outside ASCII are written as numeric references, such as &#233; for é and &#183; for
  // the dot between the day and the folder. The parser has to turn them back into the same text.
  EXPECT_NE(rig.Page().find("<div id=\"Legende\">3 f&#233;vrier 2021 &#183; &#201;t&#233; 2021</div>\r\n"),
            std::string::npos);
  EXPECT_EQ(ParseSlidePage(rig.Page()).caption, "3 février 2021 · Été 2021");
}

TEST(CaptionText, TheDayInTheDesktopsLanguage) {
  const QLocale french(QLocale::French, QLocale::France), british(QLocale::English, QLocale::UnitedKingdom),
      american(QLocale::English, QLocale::UnitedStates);
  const DateTaken day{2023, 7, 14};
  EXPECT_EQ(CaptionText(day, "/p/a.jpg", "/p/", french), "14 juillet 2023");
  EXPECT_EQ(CaptionText(day, "/p/a.jpg", "/p/", british), "14 July 2023");
  EXPECT_EQ(CaptionText(day, "/p/a.jpg", "/p/", american), "July 14, 2023");
  // A picture in a folder below the show's gets that folder's name after the day; one directly in
  // the show folder, as above, gets the day alone.
  EXPECT_EQ(CaptionText(day, "/p/Noël/a.jpg", "/p/", french), "14 juillet 2023 · Noël");
  // A DateTaken left at its defaults stands for no date, and gives an empty caption here.
  EXPECT_EQ(CaptionText({}, "/p/a.jpg", "/p/", french), "");
}

TEST(WritePage, SizeAndPlaceComeFromTheScreenAndMarkOfEachCall) {
  PageRig rig;
  WriteFile(rig.dir / "small.bmp", MakeBmp({.width = 320, .height = 240}));
  rig.writer.WritePage(rig.dir / "small.bmp", false);
  EXPECT_NE(rig.Page().find("width:320; height:240; z-index:1; left:352; top:264;"), std::string::npos);
  // Only the mark changes, not the writer: 320 x 240 was centred at (1024 - 320) / 2 = 352 and
  // (768 - 240) / 2 = 264, and now grows by 3.2 to fill the screen.
  rig.fullScreen = true;
  rig.writer.WritePage(rig.dir / "small.bmp", false);
  EXPECT_NE(rig.Page().find("width:1024; height:768; z-index:1; left:0; top:0;"), std::string::npos);
  rig.screen = {768, 1024};
  WriteFile(rig.dir / "tall.gif", MakeGif({.screenWidth = 900, .screenHeight = 1000}));
  rig.writer.WritePage(rig.dir / "tall.gif", false);
  EXPECT_NE(rig.Page().find("left:-77; top:0;"), std::string::npos);
  EXPECT_NE(rig.Page().find("\" width=\"922\" height=\"1024\"></div>\r\n"), std::string::npos);
}

TEST(WritePage, EmptyPictureIsShownAtThePreviousSize) {
  PageRig rig;
  WriteFile(rig.dir / "a.jpg", MakeJpeg({.width = 800, .height = 600}));
  // A file of no bytes is no error. It has no size of its own, so the page takes the one the
  // holder kept from a.jpg, which is why a.jpg is written first.
  WriteFile(rig.dir / "empty.bmp", "");
  rig.writer.WritePage(rig.dir / "a.jpg", true);
  rig.writer.WritePage(rig.dir / "empty.bmp", true);
  EXPECT_NE(rig.Page().find("<img src=\"" + (rig.dir / "empty.bmp") + "\" width=\"800\" height=\"600\">"),
            std::string::npos);
}

TEST(WritePage, FailingPictureLeavesThePreviousPageAndClosesThePageFile) {
  PageRig rig;
  WriteFile(rig.dir / "a.jpg", MakeJpeg({.width = 800, .height = 600}));
  WriteFile(rig.dir / "broken.bmp", "BMbroken header");
  WriteFile(rig.dir / "x.wmf", "wmf");
  WriteFile(rig.dir / "x.png", "png");
  rig.writer.WritePage(rig.dir / "a.jpg", true);
  // Kept to show that a refused picture leaves the page file's bytes as they were, not cut short
  // or half written.
  const std::string before = rig.Page();
  const struct {
    std::string picture;
    std::string message;
  } cases[] = {
      {rig.dir / "deleted since.jpg", "Impossible d'ouvrir le fichier " + (rig.dir / "deleted since.jpg")},
      {rig.dir / "x.wmf", "Extension de fichier graphique inconnue (.wmf)"},
      {rig.dir / "x.png", "Image PNG incorrecte"},
      {rig.dir / "broken.bmp", "Erreur de lecture du flux"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rig.Failure(c.picture, true), c.message);
    EXPECT_FALSE(rig.writer.PageOpen());
    EXPECT_EQ(rig.Page(), before);
  }
  // The holder too keeps the size of the last good picture after four failures in a row.
  EXPECT_EQ(rig.holder.Width(), 800);
}

TEST(WritePage, ReadOnlyPageFileIsRefusedEveryTime) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root; see the immutable-file case";
  PageRig rig;
  rig.writer.WritePage("", true);
  // Mode 0400 takes the owner's right to write, which is enough to stop a user other than root.
  ASSERT_EQ(::chmod(rig.writer.PagePath().c_str(), 0400), 0);
  // The second attempt shows that the first refusal left nothing behind that changes the outcome,
  // such as an open file.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(rig.Failure(""), "Accès au fichier refusé");
    EXPECT_FALSE(rig.writer.PageOpen());
  }
}

TEST(WritePage, ImmutablePageFileIsRefusedEveryTimeEvenForRoot) {
  PageRig rig;
  rig.writer.WritePage("", true);
  // Opened before the flag is set and kept open to the end, because the flag is taken off again
  // through this descriptor.
  const int fd = ::open(rig.writer.PagePath().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  // Reads the flags first; if that fails, the || stops there and nothing is set. Otherwise the
  // comma expression adds the immutable bit to the flags just read, so the others are kept, and
  // writes them back.
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ||
      (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
    ::close(fd);
    GTEST_SKIP() << "this file system or user cannot make a file immutable";
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    // EXPECT rather than ASSERT, so a failed check still reaches the lines that take the flag off.
    EXPECT_EQ(rig.Failure(""), "Accès au fichier refusé");
    EXPECT_FALSE(rig.writer.PageOpen());
  }
  // An immutable file cannot be deleted, even by root, so the temporary folder could not be
  // removed with the flag still on.
  flags &= ~FS_IMMUTABLE_FL;
  ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  ::close(fd);
}

TEST(WritePage, PageFileErrorsCarryTheirMessages) {
  testing::TempDir dir;
  // A plain file used as a folder in one of the paths below, which the system reports as ENOTDIR.
  // The name of 300 letters is over the 255 bytes a Linux file name may have.
  WriteFile(dir / "a file", "");
  PictureHolder holder;
  const struct {
    std::string pagePath;
    std::string message;
  } cases[] = {
      {dir / "no such folder/page.htm", "Fichier introuvable"},
      {dir / "a file/page.htm", "Nom de fichier incorrect"},
      {dir / std::string(300, 'n'), "Nom de fichier incorrect"},
  };
  for (const auto& c : cases) {
    // These paths cannot come from a PageRig, whose page is always page.htm directly in its
    // folder, so the writer is built by hand. The empty picture keeps picture errors out of the
    // test.
    PageWriter writer(
        holder, c.pagePath,
        [] {
          return ScreenSize{1024, 768};
        },
        [] { return false; });
    try {
      writer.WritePage("", true);
      ADD_FAILURE() << c.pagePath << " was written";
    } catch (const PageFileError& e) {
      // The type is checked as well as the text, since any other exception would escape this catch
      // and fail the test.
      EXPECT_EQ(std::string(e.what()), c.message) << c.pagePath;
    }
    EXPECT_FALSE(writer.PageOpen());
  }
}

TEST(PageFileMessage, MapsEachSystemError) {
  const struct {
    int error;
    const char* message;
  } cases[] = {
      {ENOENT, "Fichier introuvable"},
      {ENOTDIR, "Nom de fichier incorrect"},
      {ENAMETOOLONG, "Nom de fichier incorrect"},
      {EINVAL, "Nom de fichier incorrect"},
      {EMFILE, "Trop de fichiers ouverts"},
      {ENFILE, "Trop de fichiers ouverts"},
      {EACCES, "Accès au fichier refusé"},
      {EPERM, "Accès au fichier refusé"},
      {EROFS, "Accès au fichier refusé"},
      {ELOOP, "Accès au fichier refusé"},
      {ENOSPC, "Disque plein"},
      {EDQUOT, "Disque plein"},
      {EIO, "Erreur E/S 5"},
      {EISDIR, "Accès au fichier refusé"},
  };
  // Calling the mapping directly covers errors that are hard to bring about, such as a full disk.
  // EIO has no text of its own and is shown with its number, 5 on Linux.
  for (const auto& c : cases) EXPECT_EQ(PageFileMessage(c.error), c.message) << c.error;
}

TEST(WritePage, PlantedLinkOrFifoAtThePagePathIsNotFollowed) {
  PageRig rig;
  const std::string target = rig.dir / "someone else's file";
  WriteFile(target, "precious");
  ASSERT_EQ(::symlink(target.c_str(), rig.writer.PagePath().c_str()), 0);
  EXPECT_EQ(rig.Failure(""), "Accès au fichier refusé");
  // The refusal alone would not be enough: a writer that cut the target before failing would give
  // the same message, but lose these bytes.
  EXPECT_EQ(ReadFile(target), "precious");

  // Takes away the link, not its target; mkfifo fails if the name is still in use.
  ASSERT_EQ(::unlink(rig.writer.PagePath().c_str()), 0);
  ASSERT_EQ(::mkfifo(rig.writer.PagePath().c_str(), 0600), 0);
  EXPECT_NE(rig.Failure(""), "(written)");  // refused at once, never waiting for a reader
  EXPECT_FALSE(rig.writer.PageOpen());
}

TEST(PageWriterFit, MeasuresWithoutTouchingTheHolder) {
  PageRig rig;
  WriteFile(rig.dir / "wide.gif", MakeGif({.screenWidth = 2000, .screenHeight = 1000}));
  WriteFile(rig.dir / "empty.jpg", "");
  // Fit works from a measured size alone: 2000 x 1000 becomes 1024 x 512, with top at (768 - 512)
  // / 2 = 128.
  const Placement wide = rig.writer.Fit(MeasurePicture(rig.dir / "wide.gif"));
  EXPECT_EQ(wide.width, 1024);
  EXPECT_EQ(wide.height, 512);
  EXPECT_EQ(wide.top, 128);
  // 41 x 33 is what a new holder starts with. It is still there after Fit, and an empty file,
  // having no size, is placed with it.
  EXPECT_EQ(rig.holder.Width(), 41);
  const Placement empty = rig.writer.Fit(MeasurePicture(rig.dir / "empty.jpg"));
  EXPECT_EQ(empty.width, 41);
  EXPECT_EQ(empty.height, 33);
  EXPECT_THROW(rig.writer.Fit(MeasurePicture(rig.dir / "missing.bmp")), PictureError);
  EXPECT_FALSE(std::filesystem::exists(rig.writer.PagePath()));
}

TEST(SlidePagePath, MakesAPrivateFolderAndRefusesAnUnsafeOne) {
  testing::TempDir runtime;
  // Changes the environment of the whole test process, which is why the variable is unset before
  // the last check.
  ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1), 0);
  EXPECT_EQ(SlidePagePath(), runtime / "kalivue/page.htm");
  struct stat st;
  // lstat describes the entry itself, so a link to a private folder would not pass for the folder.
  ASSERT_EQ(::lstat((runtime / "kalivue").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(SlidePagePath(), runtime / "kalivue/page.htm");  // an existing folder of ours is fine

  // Access for the group is enough for refusal, even though the folder belongs to the same user.
  ASSERT_EQ(::chmod((runtime / "kalivue").c_str(), 0770), 0);
  EXPECT_THROW(SlidePagePath(), PageFileError);
  // rmdir takes only an empty folder, so this also shows that asking for the path creates no page
  // file in it.
  ASSERT_EQ(::rmdir((runtime / "kalivue").c_str()), 0);

  ASSERT_EQ(::mkdir((runtime / "elsewhere").c_str(), 0700), 0);
  // The target is itself a private folder of ours, so the refusal can come only from the link.
  ASSERT_EQ(::symlink((runtime / "elsewhere").c_str(), (runtime / "kalivue").c_str()), 0);
  EXPECT_THROW(SlidePagePath(), PageFileError);

  ASSERT_EQ(::unlink((runtime / "kalivue").c_str()), 0);
  WriteFile(runtime / "kalivue", "a file");
  EXPECT_THROW(SlidePagePath(), PageFileError);

  ASSERT_EQ(::unsetenv("XDG_RUNTIME_DIR"), 0);
  // Without a runtime folder the path falls back to /tmp, with the user's number in the name to
  // keep users apart.
  EXPECT_EQ(SlidePagePath(), "/tmp/kalivue-" + std::to_string(::geteuid()) + "/page.htm");
}

}  // namespace
}  // namespace kalivue
