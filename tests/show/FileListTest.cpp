// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/FileList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QLocale>

namespace kalivue {
namespace {

using Names = std::vector<std::string>;

// One entry of a folder built for a test.
struct Entry {
  // Decides how Folder::Add makes the entry. A Link keeps its target text as given, so a relative
  // one is resolved from the folder that holds the link, and it may point to nothing.
  enum Kind { File, Folder, Link, Fifo } kind;
  std::string name;
  std::string target = {};  // for links
};

// A temporary folder. Removed byte-wise: Qt cannot name entries that are not UTF-8.
class Folder {
 public:
  explicit Folder(const std::vector<Entry>& entries = {}) {
    // mkdtemp writes the chosen name over the six X's, so the pattern must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/kalivue-fl-XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    path_ = pattern;
    for (const Entry& e : entries) Add(e);
  }
  ~Folder() {
    // A test may have taken the folder's permissions away; without them, remove_all could not list
    // or empty it. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    chmod(path_.c_str(), 0700);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Each Folder owns its directory on disk; a copy's destructor would remove it while the other
  // still uses it.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  // Entries are made in the order given. This is a separate void method because the ASSERT macros
  // return from the function on failure, which a constructor does not allow.
  void Add(const Entry& e) {
    const std::string at = Path() + "/" + e.name;
    switch (e.kind) {
      // A file holds its own name, so a test that opens it can tell which one it got.
      case Entry::File: std::ofstream(at) << e.name; break;
      case Entry::Folder: ASSERT_EQ(mkdir(at.c_str(), 0755), 0); break;
      case Entry::Link: ASSERT_EQ(symlink(e.target.c_str(), at.c_str()), 0); break;
      case Entry::Fifo: ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); break;
    }
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

Entry F(std::string name) { return {Entry::File, std::move(name)}; }

struct ListCase {
  const char* what;
  std::string mask;
  std::vector<Entry> entries;
  Names expected;
};

// ".jpeg" is not in the mask, which is why "x.jpeg" is expected to be left out below.
const std::string kPictures = "*.bmp;*.gif;*.jpg";
const std::string kWithClips = "*.jpg;*.heic;*.mov;*.mp4";

// Runs every listing case under the C locale and under two real ones: the
// rules must hold whichever the user runs.
class ListingRules : public ::testing::TestWithParam<const char*> {
 protected:
  // Set before the test body builds its lists, so that they sort under the locale of this run.
  void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
  void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_P(ListingRules, TableOfFolders) {
  // Each row expects the exact list, order included. In the first, "P10.jpg" comes before "p2.jpg"
  // because '1' sorts before '2', where comparing 10 with 2 would reverse them; plain byte order
  // would instead put "P10.jpg" before "b.jpg", as capitals have lower codes.
  const std::vector<ListCase> cases = {
      {"case-insensitive, digits as characters",
       kPictures,
       {F("b.jpg"), F("A.gif"), F("c.bmp"), F("P10.jpg"), F("p2.jpg")},
       {"A.gif", "b.jpg", "c.bmp", "P10.jpg", "p2.jpg"}},
      {"sub-masks merged into one order", kPictures, {F("c.gif"), F("B.bmp"), F("a.jpg")}, {"a.jpg", "B.bmp", "c.gif"}},
      {"extensions in any case, other files left out",
       kPictures,
       {F("IMG_0001.JPG"), F("a.gif"), F("Holiday.BMP"), F("notes.txt"), F("x.jpeg"), F("jpg"), F("a.jpg.txt")},
       {"a.gif", "Holiday.BMP", "IMG_0001.JPG"}},
      {"hidden files left out", kPictures, {F(".hidden.jpg"), F("shown.jpg"), F(".jpg")}, {"shown.jpg"}},
      {"folders never, even named like pictures",
       kPictures,
       {{Entry::Folder, "trip.jpg"}, F("trip2.jpg")},
       {"trip2.jpg"}},
      {"links: to a file yes; dangling, loop, to a folder no",
       kPictures,
       {F("target.dat"),
        {Entry::Folder, "sub"},
        {Entry::Link, "link.jpg", "target.dat"},
        {Entry::Link, "dangling.jpg", "nowhere.jpg"},
        {Entry::Link, "loop.jpg", "loop.jpg"},
        {Entry::Link, "ping.gif", "pong.gif"},
        {Entry::Link, "pong.gif", "ping.gif"},
        {Entry::Link, "dir.jpg", "sub"}},
       {"link.jpg"}},
      {"a FIFO named like a picture is not listed (nor opened)",
       kPictures,
       {{Entry::Fifo, "x.jpg"}, F("y.jpg")},
       {"y.jpg"}},
      {"names that differ only in case keep a fixed order",
       kPictures,
       {F("a.jpg"), F("A.jpg"), F("B.jpg")},
       {"A.jpg", "a.jpg", "B.jpg"}},
      {"names that are not UTF-8 are kept as bytes",
       kPictures,
       {F("caf\xE9.jpg"), F("b\xFF\xFE.gif"), F("a.jpg")},
       {"a.jpg", "b\xFF\xFE.gif", "caf\xE9.jpg"}},
      {"sound mask", "*.wav;*.mid", {F("b.wav"), F("a.mid"), F("c.mp3"), F("B.WAV")}, {"a.mid", "B.WAV", "b.wav"}},
      {"no picture", kPictures, {F("readme.txt")}, {}},
      {"a Live Photo's clip goes with its still; other clips are listed",
       kWithClips,
       {F("IMG_1.HEIC"), F("IMG_1.MOV"), F("b.mp4"), F("c.jpg"), F("IMG_2.MOV"), F("IMG_3.jpg"), F("IMG_3.mp4"),
        F("IMG_4.mp4"), F("IMG_4.mov")},
       {"b.mp4", "c.jpg", "IMG_1.HEIC", "IMG_2.MOV", "IMG_3.jpg", "IMG_4.mov", "IMG_4.mp4"}},
      {"a clip's still must share its name to the letter",
       kWithClips,
       {F("img_5.heic"), F("IMG_5.MOV"), F("IMG_6.HEIC.mov")},
       {"img_5.heic", "IMG_5.MOV", "IMG_6.HEIC.mov"}},
  };
  for (const ListCase& c : cases) {
    // The checks below don't stop the loop, so a failure has to name its row.
    SCOPED_TRACE(c.what);
    // A fresh folder for each row, removed at the end of the pass, keeps one row's files out of
    // the next one's list.
    Folder folder(c.entries);
    FileList list(c.mask, folder.Path());
    EXPECT_EQ(list.Items(), c.expected);
    EXPECT_EQ(list.Count(), static_cast<int>(c.expected.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, ListingRules, ::testing::Values("C", "fr_FR", "en_US"));

TEST(FileList, AccentedNamesFollowTheLocale) {
  // The default locale belongs to the whole process, so the last line puts it back. The check
  // between them is an EXPECT, which lets a failure still reach that line.
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  // The names are "été.jpg" and "Été 2.jpg" in UTF-8. Both start with byte C3, above 'f' (66), so
  // byte order would put them after "f.jpg"; in French they belong between "e" and "f".
  Folder folder({F("f.jpg"), F("\xC3\xA9t\xC3\xA9.jpg"), F("e.jpg"), F("\xC3\x89t\xC3\xA9 2.jpg")});
  FileList list(kPictures, folder.Path());
  EXPECT_EQ(list.Items(), (Names{"e.jpg", "\xC3\x89t\xC3\xA9 2.jpg", "\xC3\xA9t\xC3\xA9.jpg", "f.jpg"}));
  QLocale::setDefault(QLocale::system());
}

TEST(FileList, ANameThatIsNotUtf8OpensFromItsItem) {
  Folder folder({F("caf\xE9.jpg")});
  FileList list(kPictures, folder.Path());
  // Stops here if the list is empty, since Item(0) needs a first item.
  ASSERT_EQ(list.Count(), 1);
  // Items are names relative to the folder, so the path is joined with a slash. It stays a
  // std::string throughout: the lone byte E9 is not valid UTF-8 and would not survive a conversion
  // to QString.
  std::ifstream in(WithTrailingSlash(folder.Path()) + list.Item(0));
  std::string content;
  in >> content;
  EXPECT_EQ(content, "caf\xE9.jpg");
}

// A star may stand for no character at all: "a*b*c*" matches "abc" with three empty stars. A
// question mark needs exactly one: in "acb" nothing is left after the 'b' for "?c", so "a*b?c"
// fails.
TEST(FileList, WildcardsMatchCharactersNotBytes) {
  struct Case {
    std::string name, mask;
    bool matches;
  } cases[] = {
      {"IMG_0001.JPG", "*.jpg", true},
      {"a.jpg", "?.jpg", true},
      {"ab.jpg", "?.jpg", false},
      {"\xC3\xA9.jpg", "?.jpg", true},                         // one accented letter is one character
      {"\xC3\x89T\xC3\x89.JPG", "\xC3\xA9t\xC3\xA9.*", true},  // case folding beyond ASCII
      {"\xE9.jpg", "?.jpg", true},                             // a stray byte counts as one character
      {"a.jpg", "*", true},
      {"", "*", true},
      {"a.jpgx", "*.jpg", false},
      {"a.b.jpg", "*.*.jpg", true},
      {"abc", "a*b*c*", true},
      {"acb", "a*b?c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesWildcard(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
  // One sub-mask that matches is enough: here the second, whatever the case of the extension.
  EXPECT_TRUE(MatchesMask("x.GIF", "*.bmp;*.gif;*.jpg"));
  EXPECT_FALSE(MatchesMask("x.png", "*.bmp;*.gif;*.jpg"));
  EXPECT_FALSE(MatchesMask("x.png", ""));
}

TEST(FileList, MissingOrUnusableFolderGivesAnEmptyList) {
  Folder folder({F("a.jpg")});
  const std::string path = folder.Path();
  EXPECT_EQ(FileList(kPictures, path + "/nowhere").Count(), 0);
  EXPECT_EQ(FileList(kPictures, path + "/a.jpg").Count(), 0);  // a file, not a folder
  EXPECT_EQ(FileList(kPictures, "").Count(), 0);
  {
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a list
    // that opened it that way would hang the test.
    Folder fifoHolder({{Entry::Fifo, "pipe"}});
    EXPECT_EQ(FileList(kPictures, fifoHolder.Path() + "/pipe").Count(), 0);  // must not block
  }
  if (geteuid() != 0) {  // root reads any folder
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    EXPECT_EQ(FileList(kPictures, path).Count(), 0);
    chmod(path.c_str(), 0700);
  }
}

TEST(FileList, ReadOnceThenOnlyForAnotherFolder) {
  // Three distinct entries whose names differ only in case, so the temporary folder must be on a
  // case-sensitive disk. "PICS" leads to "pics", while "Pics" is a folder of its own.
  Folder root({{Entry::Folder, "pics"}, {Entry::Link, "PICS", "pics"}, {Entry::Folder, "Pics"}});
  const std::string pics = root.Path() + "/pics";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // list reads the folder.
  std::ofstream(pics + "/a.jpg") << "a";
  std::ofstream(root.Path() + "/Pics/z.jpg") << "z";

  FileList list(kPictures, pics);
  ASSERT_EQ(list.Items(), Names{"a.jpg"});

  // Added after the read: not noticed, even when pointed at the same folder again,
  // whether spelt alike, with a trailing slash, or in another case (here a link).
  std::ofstream(pics + "/b.jpg") << "b";
  for (const std::string& same : {pics, pics + "/", root.Path() + "/PICS"}) {
    // A second read would bring in "b.jpg", so the unchanged list shows that the folder was
    // recognised under each spelling.
    list.SetDirectory(same);
    EXPECT_EQ(list.Items(), Names{"a.jpg"}) << same;
  }

  // On a case-sensitive disk, a folder whose name differs only in case is another folder.
  list.SetDirectory(root.Path() + "/Pics");
  EXPECT_EQ(list.Items(), Names{"z.jpg"});
  // The list moved to "Pics" in between, so "pics" counts as another folder again and is read
  // afresh: "b.jpg" now appears.
  list.SetDirectory(pics);
  EXPECT_EQ(list.Items(), (Names{"a.jpg", "b.jpg"}));
  // Failing to read the new folder empties the list; the items of the previous one are not kept.
  list.SetDirectory(root.Path() + "/piCS");  // no such folder
  EXPECT_EQ(list.Count(), 0);
}

TEST(FileList, TrailingSlash) {
  EXPECT_EQ(WithTrailingSlash("/"), "/");
  EXPECT_EQ(WithTrailingSlash("/photos"), "/photos/");
  EXPECT_EQ(WithTrailingSlash("/photos/"), "/photos/");
  const std::string here = WorkingFolder();
  // back() on an empty string is undefined, hence the ASSERT before it.
  ASSERT_FALSE(here.empty());
  EXPECT_EQ(here.back(), '/');
  const std::string saved = here;
  // The working folder is shared by the whole process, so it is restored below for the tests that
  // follow. At the root, the path is already its own trailing slash and must not become "//".
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(WorkingFolder(), "/");
  ASSERT_EQ(chdir(saved.c_str()), 0);
}

}  // namespace
}  // namespace kalivue
