// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/Sequencer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <condition_variable>
#include <mutex>
#include <set>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QObject>
#include <QTemporaryDir>

#include "EventLoop.h"
#include "ManualClock.h"
#include "base/ErrorReport.h"
#include "page/SlidePage.h"
#include "pictures/MeasurePicture.h"
#include "show/ShuffleCycle.h"

namespace kalivue {
namespace {

// A 24-bit BMP of w x h, all black.
std::string Bmp(int w, int h) {
  const int row = (w * 3 + 3) / 4 * 4;
  const std::uint32_t size = 54 + row * h;
  std::string b(size, '\0');
  auto put = [&](int at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B', b[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, w, 4);
  put(22, h, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  return b;
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The page view: records what it was told, and what the page said then.
class RecordingView final : public SlideView {
 public:
  struct Shown {
    long long at;
    SlidePage page;
  };
  explicit RecordingView(const testing::ManualClock& clock) : clock_(clock) {}
  void Navigate(const std::string& pagePath) override {
    if (failNavigate) throw std::runtime_error("page view failed");
    shown.push_back({clock_.Now(), ParseSlidePage(ReadFile(pagePath))});
    // Runs while the page is still in production.
    if (duringNavigate) std::exchange(duringNavigate, nullptr)();
  }
  void Stop() override { ++stops; }
  void Prefetch(const std::string& path, int width, int height) override {
    prefetched.push_back(path);
    lastPrefetchSize = {width, height};
  }
  std::vector<Shown> shown;
  std::vector<std::string> prefetched;
  ScreenSize lastPrefetchSize;
  int stops = 0;
  bool failNavigate = false;
  std::function<void()> duringNavigate;

 private:
  const testing::ManualClock& clock_;
};

class RecordingMarks final : public DelayMarks {
 public:
  bool IsMarked(RadioItem item) const override { return marks_.count(item) && marks_.at(item); }
  void SetMarked(RadioItem item, bool marked) override { marks_[item] = marked; }

 private:
  std::map<RadioItem, bool> marks_;
};

// FL read from the folder at first use, as the show's list is, and then
// changed by the edits a followed folder brings.
class EditableList final : public PictureList {
 public:
  explicit EditableList(const std::string& folder) : files_("*.bmp;*.gif;*.jpg;*.mp4", folder) {}
  void SetDirectory(std::string directory) override {
    files_.SetDirectory(std::move(directory));
    read_ = false;
  }
  int Count() override { return static_cast<int>(Items().size()); }
  const std::string& Item(int index) override { return Items().at(static_cast<size_t>(index)); }
  std::vector<std::string>& Items() {
    if (!read_) items_ = files_.Items();
    read_ = true;
    return items_;
  }

 private:
  FileList files_;
  std::vector<std::string> items_;
  bool read_ = false;
};

// A clip as its header reader would see it: its length is what the test
// wrote in it, in milliseconds.
PictureSize Clip(const std::string& path) {
  PictureSize size(640, 480);
  size.motion = {SlideMotion::Kind::Clip, path, std::stoll(ReadFile(path))};
  return size;
}

// The headers of pictures on a mount that stops answering: reading one that
// is held waits until it is let go.
class Mount {
 public:
  PictureSize Measure(const std::string& path) {
    std::unique_lock lock(mutex_);
    const std::string name = path.substr(path.rfind('/') + 1);
    released_.wait(lock, [&] { return !held_.count(name); });
    if (name.ends_with(".mp4")) return Clip(path);
    return MeasurePicture(path);
  }
  void Hold(const std::string& name) {
    const std::lock_guard lock(mutex_);
    held_.insert(name);
  }
  void Release() {
    const std::lock_guard lock(mutex_);
    held_.clear();
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  std::set<std::string> held_;
};

class SequencerTest : public ::testing::Test {
 protected:
  SequencerTest() {
    state_.ShowFolder = folder_ + "/";
    state_.ViewPending = true;
    pace_.TakeDefaultDelay();
    SetErrorReporter([this](const QString& text) {
      messages_.push_back(text);
      if (duringMessage_) duringMessage_();
    });
  }
  ~SequencerTest() override { SetErrorReporter({}); }

  void AddPictures(const std::vector<std::string>& names) {
    for (const std::string& name : names) WriteFile(folder_ + "/" + name, Bmp(64, 48));
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // The picture each recorded page showed ("" for the black page).
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const auto& s : view_.shown) out.push_back(s.page.hasPicture ? s.page.source.substr(folder_.size() + 1) : "");
    return out;
  }
  const RecordingView::Shown& Last() const { return view_.shown.back(); }
  // The followed folder's edits: `name` added, or the picture at `name` gone.
  void Added(const std::string& name) {
    AddPictures({name});
    auto& items = fl_.Items();
    const int index = static_cast<int>(
        std::find_if(items.begin(), items.end(), [&](const std::string& item) { return item > name; }) - items.begin());
    items.insert(items.begin() + index, name);
    sequencer_.ListEdited({true, index, name});
    sequencer_.ListDelivered();
  }
  void Removed(const std::string& name) {
    unlink(Path(name).c_str());
    auto& items = fl_.Items();
    const int index = static_cast<int>(std::find(items.begin(), items.end(), name) - items.begin());
    items.erase(items.begin() + index);
    sequencer_.ListEdited({false, index, name});
    sequencer_.ListDelivered();
  }
  void Quit() {
    pace_.Stop();
    sequencer_.CheckEnd();
  }

  // The page goes to this run's own runtime folder; the pictures beside it.
  static std::string PicturesIn(const QTemporaryDir& runtime) {
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const std::string folder = runtime.path().toStdString() + "/pictures";
    mkdir(folder.c_str(), 0700);
    return folder;
  }

  QTemporaryDir runtime_;
  std::string folder_ = PicturesIn(runtime_);
  testing::ManualClock clock_;
  ShowState state_;
  ShowTimer timer_{clock_.MakeBackend()};
  EditableList fl_{folder_};
  PictureHolder holder_;
  PageWriter writer_{holder_, SlidePagePath(), [] { return ScreenSize{1920, 1080}; }, [] { return false; }};
  RecordingView view_{clock_};
  RecordingMarks marks_;
  ShowPace pace_{timer_, marks_};
  int placed_ = 0;
  int closed_ = 0;
  Mount mount_;
  std::atomic<int> answers_ = 0;
  // Outlives the sequencer, whose end stops the posts to it; what it still
  // holds is dropped unrun.
  std::unique_ptr<QObject> backHere_ = std::make_unique<QObject>();
  Sequencer sequencer_{state_,
                       pace_,
                       fl_,
                       writer_,
                       view_,
                       {[this] { ++placed_; }, [this] { ++closed_; },
                        [this](std::function<void()> work) {
                          ++answers_;
                          QMetaObject::invokeMethod(backHere_.get(), std::move(work), Qt::QueuedConnection);
                        }},
                       [this](const std::string& path) { return mount_.Measure(path); }};
  std::vector<QString> messages_;
  std::function<void()> duringMessage_;
};

TEST_F(SequencerTest, AutomaticShowTimeline) {
  AddPictures({"c.bmp", "a.bmp", "b.bmp"});
  sequencer_.StartShow();
  ASSERT_EQ(Shown(), std::vector<std::string>{""});
  EXPECT_EQ(placed_, 1);
  EXPECT_FALSE(state_.ViewPending);
  EXPECT_EQ(state_.CurrentIndex, -1);
  EXPECT_EQ(view_.prefetched, std::vector<std::string>{Path("a.bmp")});

  clock_.Advance(99);
  EXPECT_EQ(view_.shown.size(), 1u);
  clock_.Advance(1);
  EXPECT_EQ(Shown().back(), "a.bmp");
  EXPECT_EQ(Last().at, 100);
  EXPECT_EQ(timer_.Interval(), 7000);

  clock_.Advance(6999);
  EXPECT_EQ(view_.shown.size(), 2u);
  clock_.Advance(1 + 7000 + 7000);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"", "a.bmp", "b.bmp", "c.bmp", "a.bmp"}));
  for (size_t i = 1; i < view_.shown.size(); ++i) {
    EXPECT_EQ(view_.shown[i].at, 100 + 7000 * static_cast<long long>(i - 1));
    EXPECT_TRUE(view_.shown[i].page.transition) << i;
  }
  // Each slide asks for the one after it, at the size it will be shown at.
  EXPECT_EQ(view_.prefetched,
            (std::vector<std::string>{Path("a.bmp"), Path("b.bmp"), Path("c.bmp"), Path("a.bmp"), Path("b.bmp")}));
  const Placement fitted = writer_.Fit(MeasurePicture(Path("b.bmp")));
  EXPECT_EQ(view_.lastPrefetchSize.width, fitted.width);
  EXPECT_EQ(view_.lastPrefetchSize.height, fitted.height);
  EXPECT_FALSE(sequencer_.PageBusy());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SequencerTest, OnePictureShowsAgainAtEveryTick) {
  AddPictures({"only.bmp"});
  sequencer_.StartShow();
  clock_.Advance(100 + 7000 + 7000);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"", "only.bmp", "only.bmp", "only.bmp"}));
  for (size_t i = 1; i < view_.shown.size(); ++i) EXPECT_TRUE(view_.shown[i].page.transition);
  EXPECT_EQ(state_.CurrentIndex, 0);
}

// A start at a given picture keeps the order and its wrap; the next start
// (another folder) is from the beginning again, and a name FL does not hold
// is the beginning.
TEST_F(SequencerTest, StartAtAPictureThenOnInOrder) {
  AddPictures({"a.bmp", "b.bmp", "c.bmp"});
  sequencer_.StartShow("b.bmp");
  EXPECT_EQ(view_.prefetched, std::vector<std::string>{Path("b.bmp")});
  clock_.Advance(100);
  EXPECT_EQ(timer_.Interval(), 7000);
  clock_.Advance(7000 + 7000);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"", "b.bmp", "c.bmp", "a.bmp"}));

  sequencer_.ChangeFolder(folder_);
  clock_.Advance(100);
  EXPECT_EQ(Shown().back(), "a.bmp");

  for (const char* outside : {"d.bmp", "B.BMP"}) {
    timer_.SetEnabled(false);
    sequencer_.StartShow(outside);
    clock_.Advance(100);
    EXPECT_EQ(Shown().back(), "a.bmp") << outside;
  }
}

TEST_F(SequencerTest, NavigationWrapsBothWaysWithoutTransition) {
  AddPictures({"a.bmp", "b.bmp", "c.bmp"});
  sequencer_.StartShow();
  clock_.Advance(100);  // a
  sequencer_.ShowPrevious();
  sequencer_.ShowNext();
  sequencer_.ShowLast();
  sequencer_.ShowNext();
  sequencer_.ShowFirst();
  sequencer_.ShowNext();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"", "a.bmp", "c.bmp", "a.bmp", "c.bmp", "a.bmp", "a.bmp", "b.bmp"}));
  for (size_t i = 2; i < view_.shown.size(); ++i) EXPECT_FALSE(view_.shown[i].page.transition) << i;
  EXPECT_EQ(state_.CurrentIndex, 1);
  EXPECT_EQ(timer_.Interval(), 7000);
  EXPECT_TRUE(timer_.Enabled());
}

TEST_F(SequencerTest, NavigationBeforeTheFirstTickKeepsTheStartCadence) {
  AddPictures({"a.bmp", "b.bmp", "c.bmp"});
  sequencer_.StartShow();
  sequencer_.ShowPrevious();
  EXPECT_EQ(Shown().back(), "c.bmp");
  sequencer_.StartShow();
  sequencer_.ShowNext();
  EXPECT_EQ(Shown().back(), "a.bmp");
  // The switch to the show's delay needs CurrentIndex -1: the show now runs at 100 ms.
  clock_.Advance(200);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"", "c.bmp", "", "a.bmp", "b.bmp", "c.bmp"}));
  EXPECT_EQ(timer_.Interval(), 100);
  EXPECT_EQ(placed_, 1);
}

TEST_F(SequencerTest, NavigationRestartsTheCountdown) {
  AddPictures({"a.bmp", "b.bmp", "c.bmp"});
  sequencer_.StartShow();
  clock_.Advance(100 + 3000);
  sequencer_.ShowNext();
  EXPECT_EQ(Last().at, 3100);
  clock_.Advance(6999);
  EXPECT_EQ(Shown().back(), "b.bmp");
  clock_.Advance(1);
  EXPECT_EQ(Shown().back(), "c.bmp");
  EXPECT_EQ(Last().at, 10100);
}

TEST_F(SequencerTest, APauseHoldsThePictureUntilResumedThenOneFullDelay) {
  AddPictures({"a.bmp", "b.bmp", "c.bmp"});
  sequencer_.StartShow();
  clock_.Advance(100 + 3000);
  ASSERT_EQ(Shown().back(), "a.bmp");
  EXPECT_TRUE(pace_.TogglePause());
  clock_.Advance(60000);
  EXPECT_EQ(Shown().back(), "a.bmp");
  // Stepping by hand while paused keeps the pause.
  sequencer_.ShowNext();
  clock_.Advance(60000);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"", "a.bmp", "b.bmp"}));
  EXPECT_EQ(pace_.State(), PaceState::Paused);  // not running, not ended: a quit still ends it
  EXPECT_FALSE(pace_.Running());
  EXPECT_FALSE(pace_.TogglePause());
  clock_.Advance(6999);
  EXPECT_EQ(Shown().back(), "b.bmp");
  clock_.Advance(1);
  EXPECT_EQ(Shown().back(), "c.bmp");

  // Manual mode has nothing to pause.
  pace_.EnterManualMode();
  EXPECT_FALSE(pace_.TogglePause());
  EXPECT_TRUE(timer_.Enabled());
  pace_.RestoreSavedDelay();
  EXPECT_TRUE(pace_.TogglePause());
  Quit();
  EXPECT_EQ(closed_, 1);
}

TEST_F(SequencerTest, NavigationDroppedWhileBusyOrEmpty) {
  AddPictures({"a.bmp", "b.bmp"});
  sequencer_.StartShow();
  // Inside the production of the first slide's page.
  view_.duringNavigate = [&] {
    EXPECT_TRUE(sequencer_.PageBusy());
    sequencer_.ShowNext();
    sequencer_.ShowLast();
  };
  clock_.Advance(100);
  EXPECT_EQ(view_.shown.size(), 2u);
  EXPECT_EQ(state_.CurrentIndex, 0);
  EXPECT_TRUE(timer_.Enabled());
}

TEST_F(SequencerTest, EmptyFolderKeepsTheBlackPage) {
  sequencer_.StartShow();
  const std::string page = writer_.PagePath();
  ASSERT_EQ(unlink(page.c_str()), 0);
  clock_.Advance(100);
  EXPECT_TRUE(std::filesystem::exists(page));  // written again by the tick
  sequencer_.ShowFirst();
  sequencer_.ShowPrevious();
  sequencer_.ShowNext();
  sequencer_.ShowLast();
  clock_.Advance(1000);
  EXPECT_EQ(Shown(), std::vector<std::string>{""});  // the view was told once, at the start
  EXPECT_EQ(state_.CurrentIndex, -1);
  EXPECT_EQ(timer_.Interval(), 100);
  EXPECT_TRUE(view_.prefetched.empty());
  Quit();
  EXPECT_EQ(closed_, 1);
}

TEST_F(SequencerTest, AnotherFolderRestartsTheShowThere) {
  AddPictures({"a.bmp", "b.bmp"});
  sequencer_.StartShow();
  clock_.Advance(100);
  const std::string other = runtime_.path().toStdString() + "/other";
  mkdir(other.c_str(), 0700);
  WriteFile(other + "/y.bmp", Bmp(10, 10));
  WriteFile(other + "/X.gif.bmp", Bmp(10, 10));
  MarkOnly(marks_, RadioItem::d15s);
  clock_.Advance(50);
  sequencer_.ChangeFolder(other);
  EXPECT_EQ(state_.ShowFolder, other + "/");
  EXPECT_EQ(state_.CurrentIndex, -1);
  EXPECT_EQ(placed_, 1);  // the view was placed by the first start only
  clock_.Advance(100);
  sequencer_.ShowNext();
  clock_.Advance(12000);
  ASSERT_EQ(view_.shown.size(), 6u);
  EXPECT_FALSE(view_.shown[2].page.hasPicture);
  EXPECT_EQ(view_.shown[3].page.source, other + "/X.gif.bmp");
  EXPECT_EQ(view_.shown[4].page.source, other + "/y.bmp");
  EXPECT_EQ(view_.shown[5].page.source, other + "/X.gif.bmp");
  EXPECT_EQ(timer_.Interval(), 12000);
}

TEST_F(SequencerTest, BrokenPictureGivesOneMessageAndTheShowGoesOn) {
  AddPictures({"a.bmp", "b.bmp", "c.bmp"});
  sequencer_.StartShow();
  clock_.Advance(100);
  WriteFile(Path("b.bmp"), "not a picture");
  bool busyDuringMessage = true;
  duringMessage_ = [&] { busyDuringMessage = sequencer_.PageBusy(); };
  clock_.Advance(7000);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_FALSE(busyDuringMessage);
  EXPECT_FALSE(sequencer_.PageBusy());
  EXPECT_EQ(state_.CurrentIndex, 1);  // the failed picture's index
  EXPECT_TRUE(timer_.Enabled());
  EXPECT_EQ(Shown().back(), "a.bmp");
  clock_.Advance(7000);
  EXPECT_EQ(Shown().back(), "c.bmp");
  EXPECT_EQ(messages_.size(), 1u);

  // A navigation to it fails the same way, and the show still goes on.
  sequencer_.ShowPrevious();
  EXPECT_EQ(messages_.size(), 2u);
  EXPECT_EQ(state_.CurrentIndex, 1);
  EXPECT_TRUE(timer_.Enabled());
  EXPECT_FALSE(sequencer_.PageBusy());
}

// A picture removed before the list has heard of it (a sync at work) is
// passed over in the direction of the step, without a message.
TEST_F(SequencerTest, RemovedPictureIsPassedOverWithoutAMessage) {
  AddPictures({"a.bmp", "b.bmp", "c.bmp"});
  sequencer_.StartShow();
  clock_.Advance(100);
  ASSERT_EQ(unlink(Path("b.bmp").c_str()), 0);
  clock_.Advance(7000);
  EXPECT_EQ(Shown().back(), "c.bmp");
  EXPECT_EQ(state_.CurrentIndex, 2);
  sequencer_.ShowPrevious();
  EXPECT_EQ(Shown().back(), "a.bmp");
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(timer_.Enabled());
}

// A picture on a mount that stops answering: the step waits for it without
// holding the UI thread, other steps are dropped meanwhile, and the picture
// comes once its file system answers.
TEST_F(SequencerTest, APictureThatDoesNotAnswerIsShownWhenItDoes) {
  AddPictures({"a.bmp", "b.bmp", "c.bmp"});
  mount_.Hold("b.bmp");
  sequencer_.StartShow();
  clock_.Advance(100);
  ASSERT_EQ(Shown().back(), "a.bmp");
  clock_.Advance(7000);
  EXPECT_TRUE(sequencer_.StepWaiting());
  EXPECT_EQ(Shown().back(), "a.bmp");
  EXPECT_FALSE(timer_.Enabled());
  EXPECT_FALSE(sequencer_.PageBusy());
  sequencer_.ShowNext();
  sequencer_.ShowLast();
  EXPECT_EQ(Shown().back(), "a.bmp");

  mount_.Release();
  ASSERT_TRUE(test::PumpUntil([&] { return !sequencer_.StepWaiting(); }));
  EXPECT_EQ(Shown().back(), "b.bmp");
  EXPECT_EQ(state_.CurrentIndex, 1);
  EXPECT_TRUE(timer_.Enabled());
  EXPECT_TRUE(messages_.empty());
  clock_.Advance(7000);
  EXPECT_EQ(Shown().back(), "c.bmp");
}

TEST_F(SequencerTest, AQuitEndsTheShowWhileAPictureDoesNotAnswer) {
  AddPictures({"a.bmp", "b.bmp"});
  mount_.Hold("b.bmp");
  sequencer_.StartShow();
  clock_.Advance(100);
  sequencer_.ShowNext();
  ASSERT_TRUE(sequencer_.StepWaiting());
  Quit();
  EXPECT_EQ(closed_, 1);
  EXPECT_TRUE(sequencer_.Ended());

  // Its answer, when it comes at last, shows nothing more.
  const int before = answers_;
  mount_.Release();
  ASSERT_TRUE(test::PumpUntil([&] { return answers_ > before; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(Shown().back(), "a.bmp");
  EXPECT_FALSE(timer_.Enabled());
}

TEST_F(SequencerTest, AFailingPageViewLeavesNothingBusy) {
  AddPictures({"a.bmp", "b.bmp"});
  sequencer_.StartShow();
  view_.failNavigate = true;
  bool busyDuringMessage = true;
  duringMessage_ = [&] { busyDuringMessage = sequencer_.PageBusy(); };
  clock_.Advance(100);
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_FALSE(busyDuringMessage);  // a quit from the box must be able to end the show
  EXPECT_FALSE(sequencer_.PageBusy());
  EXPECT_TRUE(timer_.Enabled());
  view_.failNavigate = false;
  clock_.Advance(7000);
  EXPECT_EQ(Shown().back(), "b.bmp");

  // A restart in another folder that fails is reported; the show goes on there.
  const std::string other = runtime_.path().toStdString() + "/other";
  mkdir(other.c_str(), 0700);
  WriteFile(other + "/z.bmp", Bmp(8, 8));
  view_.failNavigate = true;
  sequencer_.ChangeFolder(other);
  EXPECT_EQ(messages_.size(), 2u);
  EXPECT_TRUE(timer_.Enabled());
  view_.failNavigate = false;
  clock_.Advance(7000);
  EXPECT_EQ(view_.shown.back().page.source, other + "/z.bmp");
}

TEST_F(SequencerTest, BrokenPicturesNeverPileUpMessagesAndCanBeQuit) {
  for (const char* name : {"a.bmp", "b.gif", "c.jpg"}) WriteFile(Path(name), "not a picture at all");
  sequencer_.StartShow();
  // While the first message is up, the user presses keys that fail again,
  // and the box's own event loop delivers ticks: nothing more is shown.
  int nested = 0;
  duringMessage_ = [&] {
    ++nested;
    sequencer_.ShowNext();
    sequencer_.ShowLast();
    sequencer_.Timer1Timer();
  };
  clock_.Advance(100);
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(nested, 1);
  EXPECT_FALSE(sequencer_.PageBusy());
  EXPECT_TRUE(timer_.Enabled());
  EXPECT_EQ(Shown(), std::vector<std::string>{""});

  duringMessage_ = {};
  Quit();
  EXPECT_EQ(closed_, 1);
  EXPECT_EQ(view_.stops, 1);
  clock_.Advance(60000);
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(SequencerTest, QuitWhileAMessageIsShownEndsTheShow) {
  AddPictures({"a.bmp"});
  WriteFile(Path("b.bmp"), "broken");
  sequencer_.StartShow();
  clock_.Advance(100);
  duringMessage_ = [&] { Quit(); };
  clock_.Advance(7000);
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(sequencer_.Ended());
  EXPECT_FALSE(timer_.Enabled());  // not switched on again behind the quit
  EXPECT_EQ(closed_, 1);
}

TEST_F(SequencerTest, TheShowEndsOnceAndOnlyOnAQuit) {
  AddPictures({"a.bmp"});
  sequencer_.StartShow();
  sequencer_.CheckEnd();  // the timer runs: no quit
  EXPECT_EQ(closed_, 0);
  // A page in production keeps the show alive.
  view_.duringNavigate = [&] {
    pace_.Stop();
    sequencer_.CheckEnd();
  };
  sequencer_.ShowNext();
  EXPECT_EQ(closed_, 0);
  EXPECT_FALSE(timer_.Enabled());
  sequencer_.CheckEnd();
  sequencer_.CheckEnd();
  Quit();
  EXPECT_EQ(closed_, 1);
  EXPECT_EQ(view_.stops, 1);
  EXPECT_TRUE(sequencer_.Ended());
}

// The folder changes under the show: the picture shown stays the one shown,
// and the show goes on in name order with the list as it is now.
TEST_F(SequencerTest, ThePictureShownStaysAsTheListChanges) {
  AddPictures({"b.bmp", "d.bmp", "f.bmp"});
  sequencer_.StartShow();
  clock_.Advance(100 + 7000);  // d
  Added("a.bmp");
  Added("e.bmp");
  EXPECT_EQ(state_.CurrentIndex, 2);
  clock_.Advance(7000);
  EXPECT_EQ(Shown().back(), "e.bmp");
  // The picture shown leaves: the next is the one after it.
  Removed("e.bmp");
  clock_.Advance(7000);
  EXPECT_EQ(Shown().back(), "f.bmp");
  // The first leaves while shown: on to what followed it.
  clock_.Advance(7000);
  EXPECT_EQ(Shown().back(), "a.bmp");
  Removed("a.bmp");
  clock_.Advance(7000);
  EXPECT_EQ(Shown().back(), "b.bmp");
  // A picture added before the show begins is read ahead when it comes next.
  EXPECT_EQ(view_.prefetched.back(), Path("d.bmp"));
  Added("c.bmp");
  EXPECT_EQ(view_.prefetched.back(), Path("c.bmp"));
  EXPECT_TRUE(messages_.empty());
}

// Shuffled: the cycle goes on through the pictures not shown yet, a picture
// added mid-cycle comes in this cycle, Page Up goes back as they were shown.
TEST_F(SequencerTest, ShuffledShowFollowsItsCycle) {
  AddPictures({"a.bmp", "b.bmp", "c.bmp", "d.bmp"});
  ShuffleCycle cycle(5);
  cycle.Begin(fl_.Count(), -1);
  sequencer_.SetOrder(&cycle);
  bool wrapped = false;
  sequencer_.OnNewRound([&] { wrapped = true; });
  sequencer_.StartShow();
  clock_.Advance(100 + 7000);
  Added("e.bmp");
  clock_.Advance(3 * 7000);
  EXPECT_FALSE(wrapped);
  std::vector<std::string> cycleShown = Shown();
  cycleShown.erase(cycleShown.begin());  // the black page
  EXPECT_EQ(sequencer_.ShownPicture(), Path(cycleShown.back()));
  std::vector<std::string> sorted = cycleShown;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"}));
  sequencer_.ShowPrevious();
  EXPECT_EQ(Shown().back(), cycleShown[3]);
  sequencer_.ShowNext();
  EXPECT_EQ(Shown().back(), cycleShown[4]);
  sequencer_.ShowNext();
  EXPECT_TRUE(wrapped);
  EXPECT_NE(Shown().back(), cycleShown[4]);
  // Back to FL's order: the picture shown stays.
  const std::string shown = Shown().back();
  sequencer_.SetOrder(nullptr);
  EXPECT_EQ(fl_.Item(state_.CurrentIndex), shown);
  sequencer_.SetOrder(&cycle);
}

TEST_F(SequencerTest, AResumedCycleThatHadShownEverythingBeginsTheNextWithoutAMessage) {
  AddPictures({"a.bmp", "b.bmp"});
  ShuffleCycle cycle(5);
  cycle.Begin(fl_.Count(), -1);
  cycle.Resume({"a.bmp", "b.bmp"}, [&](int index) -> const std::string& { return fl_.Item(index); });
  sequencer_.SetOrder(&cycle);
  sequencer_.StartShow();
  sequencer_.ShowFirst();
  sequencer_.ShowLast();
  sequencer_.ShowPrevious();
  EXPECT_TRUE(messages_.empty());
  clock_.Advance(100);
  EXPECT_NE(Shown().back(), "");
  EXPECT_TRUE(messages_.empty());
}

// A slide whose content must end first (a clip) holds the pace: the delay's
// tick is held back until it ends, then the next comes at once. The picture
// after it is read ahead meanwhile.
TEST_F(SequencerTest, ASlideWhoseContentMustEndHoldsThePaceUntilItEnds) {
  AddPictures({"a.bmp", "b.bmp", "c.bmp", "d.bmp"});
  sequencer_.StartShow();
  clock_.Advance(100);
  pace_.WaitForContent();
  EXPECT_EQ(pace_.State(), PaceState::WaitingForContent);
  EXPECT_FALSE(pace_.Running());
  clock_.Advance(60000);
  EXPECT_EQ(Shown().back(), "a.bmp");
  EXPECT_EQ(view_.prefetched.back(), Path("b.bmp"));
  pace_.ContentEnded();
  EXPECT_TRUE(pace_.Running());
  clock_.Advance(kContentEndDelay - 1);
  EXPECT_EQ(Shown().back(), "a.bmp");
  clock_.Advance(1);
  EXPECT_EQ(Shown().back(), "b.bmp");
  // The quick tick was for that slide alone.
  EXPECT_EQ(timer_.Interval(), 7000);
  EXPECT_EQ(pace_.Delay(), 7000);

  // Paused while waiting: going on waits for the content still.
  pace_.WaitForContent();
  EXPECT_TRUE(pace_.TogglePause());
  EXPECT_FALSE(pace_.TogglePause());
  EXPECT_EQ(pace_.State(), PaceState::WaitingForContent);
  clock_.Advance(60000);
  EXPECT_EQ(Shown().back(), "b.bmp");
  // Its end while paused lets the show go on as a pause does.
  EXPECT_TRUE(pace_.TogglePause());
  pace_.ContentEnded();
  EXPECT_EQ(pace_.State(), PaceState::Paused);
  EXPECT_FALSE(pace_.TogglePause());
  clock_.Advance(7000);
  EXPECT_EQ(Shown().back(), "c.bmp");

  // A step puts another slide on screen: the wait was for the one it replaced.
  pace_.WaitForContent();
  sequencer_.ShowNext();
  EXPECT_TRUE(pace_.Running());
  clock_.Advance(7000);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"", "a.bmp", "b.bmp", "c.bmp", "d.bmp", "a.bmp"}));

  // Manual mode steps by the bar and waits for nothing.
  pace_.EnterManualMode();
  pace_.WaitForContent();
  EXPECT_EQ(pace_.State(), PaceState::Manual);
  EXPECT_TRUE(timer_.Enabled());
}

// A clip's slide lasts the clip, and at least the delay: a clip known to be
// shorter loops for the delay; a longer one, or one of unknown length, holds
// the pace until the view says it ended. In manual mode it plays and rests.
TEST_F(SequencerTest, AClipsSlideLastsItsLengthAndAtLeastTheDelay) {
  writer_.SetClipChoices([this] { return ClipChoices{.delayMs = pace_.Delay()}; });
  AddPictures({"a.bmp", "f.bmp"});
  for (const auto& [name, length] : std::vector<std::pair<std::string, std::string>>{
           {"b.mp4", "20000"}, {"c.mp4", "3000"}, {"d.mp4", "-1"}, {"e.mp4", "7000"}})
    WriteFile(Path(name), length);
  sequencer_.StartShow();
  clock_.Advance(100 + 7000);
  ASSERT_EQ(Shown().back(), "b.mp4");
  EXPECT_TRUE(Last().page.clip);
  EXPECT_FALSE(Last().page.loop);
  EXPECT_TRUE(Last().page.muted);
  EXPECT_EQ(pace_.State(), PaceState::WaitingForContent);
  clock_.Advance(60000);
  EXPECT_EQ(Shown().back(), "b.mp4");
  EXPECT_EQ(view_.prefetched.back(), Path("c.mp4"));
  pace_.ContentEnded();
  clock_.Advance(kContentEndDelay);
  ASSERT_EQ(Shown().back(), "c.mp4");
  EXPECT_TRUE(Last().page.loop);
  EXPECT_TRUE(pace_.Running());

  // Shorter than the delay, though its header did not say: the delay still.
  clock_.Advance(7000);
  ASSERT_EQ(Shown().back(), "d.mp4");
  const long long shownAt = Last().at;
  clock_.Advance(3000);
  pace_.ContentEnded();
  EXPECT_TRUE(pace_.Running());
  clock_.Advance(3999);
  EXPECT_EQ(Shown().back(), "d.mp4");
  clock_.Advance(1);
  ASSERT_EQ(Shown().back(), "e.mp4");
  EXPECT_EQ(Last().at, shownAt + 7000);
  EXPECT_FALSE(Last().page.loop);  // as long as the delay: played to its end

  // A pause holds the clip; the delay's countdown starts again after it.
  EXPECT_TRUE(pace_.TogglePause());
  clock_.Advance(60000);
  EXPECT_FALSE(pace_.TogglePause());
  EXPECT_EQ(pace_.State(), PaceState::WaitingForContent);
  pace_.ContentEnded();
  clock_.Advance(6999);
  EXPECT_EQ(Shown().back(), "e.mp4");
  clock_.Advance(1);
  EXPECT_EQ(Shown().back(), "f.bmp");

  // Manual mode: the clip plays and rests on its last frame.
  pace_.EnterManualMode();
  sequencer_.ShowLast();
  sequencer_.ShowPrevious();
  ASSERT_EQ(Shown().back(), "e.mp4");
  EXPECT_EQ(pace_.State(), PaceState::Manual);
  // The loop follows the delay manual mode goes back to.
  sequencer_.ShowPrevious();
  sequencer_.ShowPrevious();
  ASSERT_EQ(Shown().back(), "c.mp4");
  EXPECT_TRUE(Last().page.loop);
  EXPECT_TRUE(messages_.empty());
}

// A slide the view cannot draw says why, as a picture that fails does, and
// the show goes on to the next at once; paused, the slide stays.
TEST_F(SequencerTest, AnUndrawableSlideIsReportedAndTheShowGoesOnAtOnce) {
  AddPictures({"a.bmp", "c.bmp", "d.bmp"});
  WriteFile(Path("b.mp4"), "20000");
  sequencer_.StartShow();
  clock_.Advance(100 + 7000);
  ASSERT_EQ(Shown().back(), "b.mp4");
  const QString message = QStringLiteral("Impossible de lire la vidéo b.mp4");
  // Nothing ticks while the message is on screen.
  duringMessage_ = [&] { clock_.Advance(60000); };
  sequencer_.SlideUndrawable(message, true);
  duringMessage_ = nullptr;
  EXPECT_EQ(messages_, std::vector<QString>{ErrorBoxText(message)});
  EXPECT_EQ(Shown(), (std::vector<std::string>{"", "a.bmp", "b.mp4", "c.bmp"}));
  EXPECT_EQ(Last().at, 67100);
  EXPECT_TRUE(Last().page.transition);
  EXPECT_TRUE(pace_.Running());
  clock_.Advance(6999);
  EXPECT_EQ(Shown().back(), "c.bmp");
  clock_.Advance(1);
  EXPECT_EQ(Shown().back(), "d.bmp");

  EXPECT_TRUE(pace_.TogglePause());
  sequencer_.SlideUndrawable(message, true);
  EXPECT_EQ(Shown().back(), "d.bmp");
  EXPECT_EQ(messages_.size(), 2u);
  EXPECT_FALSE(pace_.TogglePause());

  pace_.EnterManualMode();
  sequencer_.SlideUndrawable(message, true);
  EXPECT_EQ(Shown().back(), "a.bmp");
  EXPECT_FALSE(Last().page.transition);
  EXPECT_EQ(messages_.size(), 3u);
}

// A picture of which not a pixel decoded stays on screen, black and silent,
// in a watched show; unattended, it is reported and passed over at once. A
// folder of nothing drawable goes round so once, then at the show's pace.
TEST_F(SequencerTest, AnUndrawablePictureIsPassedOverOnlyWhenUnattended) {
  AddPictures({"a.bmp", "b.bmp", "c.bmp"});
  bool unattended = false;
  sequencer_.SetUnattended([&] { return unattended; });
  sequencer_.StartShow();
  clock_.Advance(100 + 7000);
  ASSERT_EQ(Shown().back(), "b.bmp");
  const QString message = QStringLiteral("Impossible de lire l'image b.bmp");
  sequencer_.SlideUndrawable(message, false);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(Shown().back(), "b.bmp");
  clock_.Advance(6999);
  EXPECT_EQ(Shown().back(), "b.bmp");
  clock_.Advance(1);
  ASSERT_EQ(Shown().back(), "c.bmp");

  unattended = true;
  clock_.Advance(7000);
  ASSERT_EQ(Shown().back(), "a.bmp");
  sequencer_.SlideUndrawable(QStringLiteral("Impossible de lire l'image a.bmp"), false);
  EXPECT_EQ(messages_, std::vector<QString>{ErrorBoxText(QStringLiteral("Impossible de lire l'image a.bmp"))});
  EXPECT_EQ(Shown().back(), "b.bmp");
  EXPECT_EQ(Last().at, 21100);
  EXPECT_TRUE(Last().page.transition);

  // None drawable: each is passed over once, then the show keeps its pace.
  for (const char* next : {"c.bmp", "a.bmp"}) {
    sequencer_.SlideUndrawable(message, false);
    ASSERT_EQ(Shown().back(), next);
  }
  for (int tick = 0; tick < 3; ++tick) {
    sequencer_.SlideUndrawable(message, false);
    const std::size_t shown = Shown().size();
    clock_.Advance(6999);
    EXPECT_EQ(Shown().size(), shown);
    clock_.Advance(1);
    EXPECT_EQ(Shown().size(), shown + 1);
  }
  // One drawn ends the run: the next undrawable one is passed over again.
  clock_.Advance(7000);
  const std::size_t shown = Shown().size();
  sequencer_.SlideUndrawable(message, false);
  EXPECT_EQ(Shown().size(), shown + 1);
  EXPECT_EQ(Last().at, clock_.Now());
}

// What plays on screen hears each pause begin and end, however it ends: a
// toggle, manual mode, a new start; not a sleep.
TEST_F(SequencerTest, ThePauseIsToldAsItBeginsAndEnds) {
  AddPictures({"a.bmp"});
  std::vector<bool> told;
  pace_.OnPause([&](bool paused) { told.push_back(paused); });
  sequencer_.StartShow();
  clock_.Advance(100);
  EXPECT_TRUE(pace_.TogglePause());
  pace_.Sleep();
  pace_.Wake();
  EXPECT_FALSE(pace_.TogglePause());
  EXPECT_TRUE(pace_.TogglePause());
  pace_.EnterManualMode();
  pace_.RestoreSavedDelay();
  EXPECT_TRUE(pace_.TogglePause());
  sequencer_.StartShow();
  EXPECT_EQ(told, (std::vector<bool>{true, false, true, false, true, false}));
}

// Asleep, nothing ticks and nothing is paused or read ahead; waking takes
// the show back to what it was doing.
TEST_F(SequencerTest, ASleepingShowWakesToWhatItWasDoing) {
  AddPictures({"a.bmp", "b.bmp", "c.bmp"});
  std::vector<bool> told;  // what stops moving pictures hears each change once
  pace_.OnAsleep([&](bool asleep) { told.push_back(asleep); });
  pace_.Sleep();
  pace_.Sleep();
  sequencer_.StartShow();  // started at night: the first picture waits for the morning
  EXPECT_EQ(pace_.State(), PaceState::Asleep);
  EXPECT_TRUE(view_.prefetched.empty());
  clock_.Advance(60000);
  EXPECT_EQ(Shown(), std::vector<std::string>{""});
  EXPECT_FALSE(pace_.TogglePause());
  pace_.Wake();
  pace_.Wake();
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  EXPECT_EQ(view_.prefetched, std::vector<std::string>{Path("a.bmp")});
  clock_.Advance(100);
  EXPECT_EQ(Shown().back(), "a.bmp");

  // Paused before the night, paused in the morning: still nothing read ahead.
  const std::size_t readAhead = view_.prefetched.size();
  EXPECT_TRUE(pace_.TogglePause());
  pace_.Sleep();
  pace_.Wake();
  EXPECT_TRUE(pace_.Paused());
  EXPECT_EQ(view_.prefetched.size(), readAhead);
  EXPECT_FALSE(pace_.TogglePause());

  // In manual mode the bar's ten minutes stop for the night.
  pace_.EnterManualMode();
  pace_.Sleep();
  EXPECT_FALSE(timer_.Enabled());
  pace_.Wake();
  EXPECT_EQ(pace_.State(), PaceState::Manual);
  EXPECT_TRUE(timer_.Enabled());

  // A quit ends a sleeping show.
  pace_.Sleep();
  Quit();
  EXPECT_EQ(pace_.State(), PaceState::Stopped);
  EXPECT_EQ(closed_, 1);
}

// How the show stands still, and how it goes on again.
struct Stillness {
  const char* name;
  void (*standStill)(ShowPace& pace);
  void (*goOn)(ShowPace& pace);
};

void PrintTo(const Stillness& stillness, std::ostream* out) { *out << stillness.name; }

class StandingStill : public SequencerTest, public ::testing::WithParamInterface<Stillness> {};

// While it stands still, neither a list delivery, a new order, a step nor a
// new screen size reads anything ahead; going on reads the next picture
// ahead at once, and the next tick is a full delay later.
TEST_P(StandingStill, NothingIsReadAheadUntilTheShowGoesOn) {
  AddPictures({"a.bmp", "c.bmp", "e.bmp"});
  sequencer_.StartShow();
  clock_.Advance(100);
  ASSERT_EQ(view_.prefetched.back(), Path("c.bmp"));
  const std::size_t readAhead = view_.prefetched.size();
  GetParam().standStill(pace_);
  Added("b.bmp");
  ShuffleCycle cycle(5);
  cycle.Begin(fl_.Count(), state_.CurrentIndex);
  sequencer_.SetOrder(&cycle);
  sequencer_.SetOrder(nullptr);
  sequencer_.ShowNext();
  sequencer_.Refit();
  clock_.Advance(60000);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"", "a.bmp", "b.bmp", "b.bmp"}));
  EXPECT_EQ(view_.prefetched.size(), readAhead);

  GetParam().goOn(pace_);
  ASSERT_EQ(view_.prefetched.size(), readAhead + 1);
  EXPECT_EQ(view_.prefetched.back(), Path("c.bmp"));
  clock_.Advance(6999);
  EXPECT_EQ(Shown().back(), "b.bmp");
  clock_.Advance(1);
  EXPECT_EQ(Shown().back(), "c.bmp");
}

// The look at the next picture was asked before the show stood still and
// answers meanwhile: the picture is decoded once the show goes on.
TEST_P(StandingStill, AnAnswerThatComesMeanwhileWaitsForTheShowToGoOn) {
  AddPictures({"a.bmp", "b.bmp"});
  mount_.Hold("b.bmp");
  sequencer_.StartShow();
  clock_.Advance(100);
  ASSERT_EQ(Shown().back(), "a.bmp");
  const std::size_t readAhead = view_.prefetched.size();
  GetParam().standStill(pace_);
  const int before = answers_;
  mount_.Release();
  ASSERT_TRUE(test::PumpUntil([&] { return answers_ > before; }));
  test::DeliverPosted();
  EXPECT_EQ(view_.prefetched.size(), readAhead);

  GetParam().goOn(pace_);
  ASSERT_EQ(view_.prefetched.size(), readAhead + 1);
  EXPECT_EQ(view_.prefetched.back(), Path("b.bmp"));
}

INSTANTIATE_TEST_SUITE_P(PausedOrAsleep, StandingStill,
                         ::testing::Values(Stillness{"Paused", [](ShowPace& pace) { EXPECT_TRUE(pace.TogglePause()); },
                                                     [](ShowPace& pace) { EXPECT_FALSE(pace.TogglePause()); }},
                                           Stillness{"Asleep", [](ShowPace& pace) { pace.Sleep(); },
                                                     [](ShowPace& pace) { pace.Wake(); }}),
                         [](const ::testing::TestParamInfo<Stillness>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kalivue
