// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/FollowedList.h"

#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QLocale>

#include "EventLoop.h"
#include "SteppedClock.h"
#include "TempDir.h"
#include "show/FolderFollower.h"
#include "show/FolderWalk.h"

namespace kalivue {
namespace {

using Names = std::vector<std::string>;
using std::chrono::milliseconds;
using test::DeliverPosted;
using test::PumpUntil;

const std::string kPictures = "*.bmp;*.gif;*.jpg";
// The program's times, which the tests step through.
const FolderFollower::Tuning kTimes;

void Write(const std::string& path, const std::string& bytes = "x") {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

Names Walked(const std::string& root, bool recursive) {
  Names out;
  WalkFolder(root, MaskMatcher(kPictures), recursive, NameOrder(),
             {nullptr, [&](Names&& pictures) { out.insert(out.end(), pictures.begin(), pictures.end()); }, nullptr});
  return out;
}

class WalkRules : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
  void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// Every hostile thing a tree of photos can hold, and the order: a folder's
// pictures, then its subfolders' in name order, each by the list's own
// comparison.
TEST_P(WalkRules, SubfolderOrderAndHostileEntries) {
  testing::TempDir tree;
  const std::string root = tree.path();
  struct Row {
    const char* what;
    std::function<void()> make;
    Names listed;  // what it adds to the walk, in order
  };
  const std::vector<Row> rows = {
      {"the folder's own pictures first, in name order",
       [&] { Write(root + "/b.jpg"), Write(root + "/A.gif"), Write(root + "/notes.txt"); },
       {"A.gif", "b.jpg"}},
      {"subfolders in name order, case-insensitive, digits as characters",
       [&] { Write(root + "/sub10/c.jpg"), Write(root + "/Sub2/d.jpg"), Write(root + "/sub1/e.JPG"); },
       {"sub1/e.JPG", "sub10/c.jpg", "Sub2/d.jpg"}},
      {"deep folders, each folder's pictures before its subfolders'",
       [&] { Write(root + "/y/z/deep.jpg"), Write(root + "/y/top.bmp"); },
       {"y/top.bmp", "y/z/deep.jpg"}},
      {"a folder named like a picture is walked, not listed",
       [&] { Write(root + "/trip.jpg/f.jpg"); },
       {"trip.jpg/f.jpg"}},
      {"hidden folders and files are skipped",
       [&] { Write(root + "/.thumbnails/t.jpg"), Write(root + "/.h.jpg"), Write(root + "/y/.cache/c.jpg"); },
       {}},
      {"a link loop is not followed", [&] { symlink("..", (root + "/y/z/loop").c_str()); }, {}},
      {"a link to a folder already walked adds nothing", [&] { symlink("y", (root + "/zz-again").c_str()); }, {}},
      {"a link to a folder outside is walked once",
       [&] {
         Write(root + "/../" + std::filesystem::path(root).filename().string() + "-outside/o.jpg");
         symlink((root + "-outside").c_str(), (root + "/zz-outside").c_str());
       },
       {"zz-outside/o.jpg"}},
      {"FIFOs, named like a picture or a folder, are never opened",
       [&] { mkfifo((root + "/pipe.jpg").c_str(), 0644), mkfifo((root + "/pipe").c_str(), 0644); },
       {}},
      {"a device named like a picture is not listed",
       [&] {
         if (geteuid() == 0) mknod((root + "/tty.jpg").c_str(), S_IFCHR | 0600, makedev(1, 3));
       },
       {}},
      {"an unreadable folder is skipped",
       [&] {
         Write(root + "/locked/l.jpg");
         chmod((root + "/locked").c_str(), 0);
       },
       // Root reads it all the same.
       geteuid() == 0 ? Names{"locked/l.jpg"} : Names{}},
      {"a dangling link is skipped", [&] { symlink("nowhere", (root + "/y/gone.jpg").c_str()); }, {}},
  };
  for (const Row& row : rows) row.make();
  Names expected;
  for (const Row& row : rows) expected.insert(expected.end(), row.listed.begin(), row.listed.end());
  // In walk order: the table's rows add in several places.
  NameOrder order;
  std::sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) { return order.PathLess(a, b); });
  EXPECT_EQ(Walked(root, true), expected);
  EXPECT_EQ(Walked(root, false), (Names{"A.gif", "b.jpg"}));
  chmod((root + "/locked").c_str(), 0700);
  std::filesystem::remove_all(root + "-outside");
}

// The walk's own order must agree with the path comparison used to merge
// a rescan into the list; the table above sorts by the comparison.
TEST(PathOrder, PicturesBeforeSubfoldersThenByName) {
  NameOrder order;
  EXPECT_TRUE(order.PathLess("z.jpg", "a/a.jpg"));
  EXPECT_TRUE(order.PathLess("a/z.jpg", "b/a.jpg"));
  EXPECT_TRUE(order.PathLess("a/z.jpg", "a/b/a.jpg"));
  EXPECT_TRUE(order.PathLess("P10/a.jpg", "p2/a.jpg"));
  EXPECT_FALSE(order.PathLess("a/b.jpg", "a/b.jpg"));
}

INSTANTIATE_TEST_SUITE_P(Locales, WalkRules, ::testing::Values("C", "fr_FR"));

// What each notification makes the follower walk again: nothing, the
// folder's own pictures, or everything.
TEST(FollowedNotifications, EachIsWalkedAsFarAsItMayChangeTheList) {
  testing::TempDir tree;
  const std::string root = tree.path();
  Write(root + "/notes.txt");
  Write(root + "/2019/x.jpg");
  ASSERT_EQ(symlink("2019", (root + "/link").c_str()), 0);
  ASSERT_EQ(symlink("2019", (root + "/folder.jpg").c_str()), 0);
  const MaskMatcher pictures(kPictures);
  using enum ChangeScope;
  struct Row {
    uint32_t mask;
    const char* name;
    bool recursive;
    ChangeScope scope;
  };
  const std::vector<Row> rows = {
      {IN_CLOSE_WRITE, "a.jpg", false, OwnPictures},
      {IN_MOVED_TO, "A.JPG", true, OwnPictures},
      {IN_DELETE, "gone.gif", true, OwnPictures},
      {IN_CLOSE_WRITE, "notes.txt", false, None},
      {IN_CLOSE_WRITE, "notes.txt", true, None},
      {IN_ATTRIB, "notes.txt", true, None},
      {IN_CLOSE_WRITE, ".a.jpg.part", false, None},
      {IN_CREATE | IN_ISDIR, "2020", true, Whole},
      {IN_CREATE | IN_ISDIR, "2020", false, None},
      {IN_CREATE | IN_ISDIR, ".hidden", true, None},
      // A link to a folder says nothing of what it leads to.
      {IN_CREATE, "link", true, Whole},
      {IN_CREATE, "link", false, None},
      {IN_CREATE, "folder.jpg", true, Whole},
      // Gone: it may have been a link to a folder.
      {IN_DELETE, "was-a-link", true, Whole},
      {IN_DELETE_SELF, "", false, Whole},
      {IN_Q_OVERFLOW, "", false, Whole},
  };
  for (const Row& row : rows)
    EXPECT_EQ(NotificationScope(row.mask, root, row.name, pictures, row.recursive), row.scope)
        << row.name << " " << row.mask << (row.recursive ? " with subfolders" : "");
}

// The program's clock waits for what the follower waits for: its
// descriptors, or the time something is due.
TEST(SystemFollowerClock, WaitsForADescriptorOrTheDueTime) {
  const std::shared_ptr<FollowerClock> clock = SystemFollowerClock();
  const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ASSERT_GE(wake, 0);
  pollfd fds[1] = {{wake, POLLIN, 0}};
  const FollowerClock::TimePoint begin = clock->Now();
  clock->Wait(fds, begin + milliseconds(30));
  EXPECT_GE(clock->Now() - begin, milliseconds(30));
  EXPECT_EQ(fds[0].revents, 0);
  const uint64_t one = 1;
  ASSERT_EQ(write(wake, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  clock->Wait(fds, FollowerClock::TimePoint::max());
  EXPECT_TRUE(fds[0].revents & POLLIN);
  close(wake);
}

// A settled picture, arriving whole under its name as a sync's would.
void Old(const std::string& path) {
  const std::filesystem::path final(path);
  const std::filesystem::path hidden = final.parent_path() / ("." + final.filename().string());
  Write(hidden);
  std::filesystem::last_write_time(hidden, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
  std::filesystem::rename(hidden, final);
}

// The follower itself on a clock the test steps, with what it walks again in
// sight.
class Follower : public ::testing::Test {
 protected:
  ~Follower() override { follower_.reset(); }

  void Follow() {
    FolderFollower::Tuning tuning;
    tuning.clock = clock_;
    tuning.walked = [this](const Names& folders) {
      const std::lock_guard lock(mutex_);
      walks_.push_back(folders);
    };
    follower_ = std::make_unique<FolderFollower>(FolderFollower::Settings{root_, kPictures, true, tuning},
                                                 [this](ListEdits&& edits, bool listed) {
                                                   const std::lock_guard lock(mutex_);
                                                   for (const ListEdit& edit : edits) {
                                                     if (edit.insert)
                                                       list_.insert(list_.begin() + edit.index, edit.item);
                                                     else list_.erase(list_.begin() + edit.index);
                                                   }
                                                   listed_ = listed_ || listed;
                                                 });
    ASSERT_TRUE(test::WaitUntil([&] {
      const std::lock_guard lock(mutex_);
      return listed_;
    }));
  }

  // The list is the whole walk's.
  bool Agrees() {
    const std::lock_guard lock(mutex_);
    return list_ == Walked(root_, true);
  }
  std::vector<Names> Walks() {
    const std::lock_guard lock(mutex_);
    return std::exchange(walks_, {});
  }

  testing::TempDir dir_;
  const std::string root_ = dir_.path();
  const std::shared_ptr<testing::SteppedClock> clock_ = std::make_shared<testing::SteppedClock>();
  std::mutex mutex_;
  Names list_;
  bool listed_ = false;
  std::vector<Names> walks_;
  std::unique_ptr<FolderFollower> follower_;
};

// Pictures coming and going in a few folders of a tree walk those folders
// alone; anything about folders walks the whole tree. Either way the list
// stays what a whole walk gives, edit after edit.
TEST_F(Follower, PicturesInAFolderWalkThatFolderAloneAndTheListStaysTheWalks) {
  for (const char* path : {"a.jpg", "2019/b.jpg", "2019/Summer/c.jpg", "2020/d.jpg", "2020/x/e.jpg", "2022/y/g.jpg"})
    Old(root_ + "/" + path);
  Follow();
  ASSERT_TRUE(Agrees());

  const auto step = [&](const std::function<void()>& change, const Names& walked) {
    change();
    ASSERT_TRUE(clock_->Step(kTimes.quiet));
    EXPECT_TRUE(Agrees());
    EXPECT_EQ(Walks(), std::vector<Names>{walked});
  };
  // Into two folders at once, before and after every picture already there.
  step([&] { Old(root_ + "/2019/0.jpg"), Old(root_ + "/2019/z.jpg"), Old(root_ + "/2020/x/f.jpg"); },
       {"2019/", "2020/x/"});
  step([&] { std::remove((root_ + "/2019/b.jpg").c_str()); }, {"2019/"});
  step([&] { std::rename((root_ + "/a.jpg").c_str(), (root_ + "/zz.jpg").c_str()); }, {""});
  // Into a folder that held no picture, between two that do.
  step([&] { Old(root_ + "/2022/m.jpg"); }, {"2022/"});
  step([&] { std::remove((root_ + "/2019/Summer/c.jpg").c_str()); }, {"2019/Summer/"});
  // Folders: the whole tree.
  step([&] { std::filesystem::rename(root_ + "/2020/x", root_ + "/2018"); }, {});
  step([&] { Old(root_ + "/2021/n.jpg"); }, {});
  step([&] { std::filesystem::remove_all(root_ + "/2019"); }, {});
}

// Changes that never pause (a long sync) are walked while they go on: once
// the burst has lasted its longest, not before.
TEST_F(Follower, ABurstThatNeverPausesIsWalkedAtItsLongest) {
  Follow();
  const milliseconds every = kTimes.quiet / 2;
  int made = 0;
  for (milliseconds lasted{}; lasted + every < kTimes.burstAtMost; lasted += every) {
    Old(root_ + "/" + std::to_string(made++) + ".jpg");
    ASSERT_TRUE(clock_->Step(every));
    ASSERT_EQ(Walks(), std::vector<Names>{}) << "walked after " << (lasted + every).count() << " ms";
  }
  Old(root_ + "/" + std::to_string(made++) + ".jpg");
  ASSERT_TRUE(clock_->Step(every));
  EXPECT_EQ(Walks(), std::vector<Names>{{""}});
  EXPECT_TRUE(Agrees());
}

// A list that follows a folder, on a clock the test steps, with a mirror
// built from the edits alone: whoever follows the edits must end with the
// same list.
class Followed : public ::testing::Test {
 protected:
  void Follow(bool recursive, int maxWatches = kTimes.maxWatches) {
    FolderFollower::Tuning tuning;
    tuning.clock = clock_;
    tuning.maxWatches = maxWatches;
    list_ = std::make_unique<FollowedList>(mask_, recursive, tuning);
    list_->SetListener({[this](const ListEdit& edit) {
                          if (edit.insert) mirror_.insert(mirror_.begin() + edit.index, edit.item);
                          else mirror_.erase(mirror_.begin() + edit.index);
                        },
                        nullptr});
    list_->SetDirectory(dir_.path());
    ASSERT_TRUE(PumpUntil([&] { return list_->Listed(); }));
  }
  // Steps the follower's clock, then takes in what it sent.
  bool Step(milliseconds step) {
    const bool caughtUp = clock_->Step(step);
    DeliverPosted();
    return caughtUp;
  }
  bool Holds(const Names& names) { return list_->Items() == names && mirror_ == names; }

  testing::TempDir dir_;
  const std::shared_ptr<testing::SteppedClock> clock_ = std::make_shared<testing::SteppedClock>();
  std::string mask_ = kPictures;
  std::unique_ptr<FollowedList> list_;
  Names mirror_;
};

// A Live Photo's clip is never a slide of its own while its still is there:
// it leaves as the still comes, and comes back alone as the still goes.
TEST_F(Followed, ALivePhotosClipFollowsItsStill) {
  mask_ = "*.jpg;*.heic;*.mov;*.mp4";
  Old(dir_ / "IMG_1.HEIC"), Old(dir_ / "IMG_1.MOV"), Old(dir_ / "b.mp4");
  Follow(false);
  EXPECT_TRUE(Holds({"b.mp4", "IMG_1.HEIC"}));

  std::remove((dir_ / "IMG_1.HEIC").c_str());
  ASSERT_TRUE(Step(kTimes.quiet));
  EXPECT_TRUE(Holds({"b.mp4", "IMG_1.MOV"})) << ::testing::PrintToString(list_->Items());

  // The clip first, its still later: the clip is there alone until then.
  Old(dir_ / "IMG_2.MOV");
  ASSERT_TRUE(Step(kTimes.quiet));
  EXPECT_TRUE(Holds({"b.mp4", "IMG_1.MOV", "IMG_2.MOV"})) << ::testing::PrintToString(list_->Items());
  Old(dir_ / "IMG_2.HEIC"), Old(dir_ / "IMG_1.HEIC");
  ASSERT_TRUE(Step(kTimes.quiet));
  EXPECT_TRUE(Holds({"b.mp4", "IMG_1.HEIC", "IMG_2.HEIC"})) << ::testing::PrintToString(list_->Items());

  // The clip gone: the still stays as it was.
  std::remove((dir_ / "IMG_2.MOV").c_str());
  ASSERT_TRUE(Step(kTimes.quiet));
  EXPECT_TRUE(Holds({"b.mp4", "IMG_1.HEIC", "IMG_2.HEIC"})) << ::testing::PrintToString(list_->Items());
}

TEST_F(Followed, PicturesAddedEnterAtTheirPlaceAndRemovedOnesLeave) {
  Old(dir_ / "a.jpg"), Old(dir_ / "c.jpg");
  Follow(false);
  EXPECT_TRUE(Holds({"a.jpg", "c.jpg"}));

  // As a sync does: a hidden temporary file renamed to its name. Its time
  // is set back, as a copy that keeps times does: it enters once the
  // changes are quiet, without waiting to settle.
  Old(dir_ / "B.jpg");
  ASSERT_TRUE(Step(kTimes.quiet));
  EXPECT_TRUE(Holds({"a.jpg", "B.jpg", "c.jpg"})) << ::testing::PrintToString(list_->Items());

  std::rename((dir_ / "a.jpg").c_str(), (dir_ / "d.jpg").c_str());
  std::remove((dir_ / "c.jpg").c_str());
  ASSERT_TRUE(Step(kTimes.quiet));
  EXPECT_TRUE(Holds({"B.jpg", "d.jpg"})) << ::testing::PrintToString(list_->Items());
}

TEST_F(Followed, AFileStillBeingWrittenWaitsUntilItIsSettled) {
  Write(dir_ / "a.jpg");
  Follow(false);
  std::ofstream growing(dir_ / "b.jpg", std::ios::binary);
  // Written a piece at a time for longer than the settling time: never in
  // the list while it grows, however often it is walked.
  const milliseconds every = kTimes.quiet * 2 / 3;
  for (milliseconds lasted{}; lasted < 2 * kTimes.settle + kTimes.burstAtMost; lasted += every) {
    growing << std::string(1000, 'x') << std::flush;
    ASSERT_TRUE(Step(every));
    ASSERT_TRUE(Holds({"a.jpg"})) << "after " << (lasted + every).count() << " ms";
  }
  growing.close();
  ASSERT_TRUE(Step(kTimes.quiet));
  ASSERT_TRUE(Holds({"a.jpg"}));
  // Walked again, unchanged but not yet for the settling time: still out.
  Old(dir_ / "c.jpg");
  ASSERT_TRUE(Step(kTimes.quiet));
  EXPECT_TRUE(Holds({"a.jpg", "c.jpg"})) << "entered before it settled";
  ASSERT_TRUE(Step(kTimes.settle));
  EXPECT_TRUE(Holds({"a.jpg", "b.jpg", "c.jpg"}));
}

TEST_F(Followed, SubfoldersFollowedAndSwitchedOnAndOff) {
  Old(dir_ / "a.jpg"), Old(dir_ / "2019/x.jpg");
  Follow(true);
  EXPECT_TRUE(Holds({"a.jpg", "2019/x.jpg"}));
  Old(dir_ / "2020/Summer/y.jpg");
  ASSERT_TRUE(Step(kTimes.quiet));
  EXPECT_TRUE(Holds({"a.jpg", "2019/x.jpg", "2020/Summer/y.jpg"}));
  list_->SetRecursive(false);
  ASSERT_TRUE(Step({}));
  EXPECT_TRUE(Holds({"a.jpg"}));
  // The subfolders' watches outlive the switch: what they tell is not for
  // the list now.
  Old(dir_ / "2019/late.jpg"), Old(dir_ / "b.jpg");
  ASSERT_TRUE(Step(kTimes.quiet));
  EXPECT_TRUE(Holds({"a.jpg", "b.jpg"})) << ::testing::PrintToString(list_->Items());
  list_->SetRecursive(true);
  ASSERT_TRUE(Step({}));
  EXPECT_TRUE(Holds({"a.jpg", "b.jpg", "2019/late.jpg", "2019/x.jpg", "2020/Summer/y.jpg"}));
}

// A folder beyond the watches (or on a mount that reports nothing) is seen
// by the next walk, and by no notification before it.
TEST_F(Followed, ARescanFindsWhatNoNotificationTold) {
  Write(dir_ / "a.jpg");
  Follow(false, 0);
  Old(dir_ / "n.jpg");
  ASSERT_TRUE(Step(kTimes.burstAtMost));
  EXPECT_TRUE(Holds({"a.jpg"}));
  list_->Rescan();
  ASSERT_TRUE(Step({}));
  EXPECT_TRUE(Holds({"a.jpg", "n.jpg"}));
}

}  // namespace
}  // namespace kalivue
