// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "ClipFixtures.h"
#include "EventLoop.h"
#include "SlidePageFixture.h"
#include "view/ClipPlayback.h"
#include "view/PageView.h"

namespace kalivue {
namespace {

using test::CentreOf;
using test::Clips;
using test::Hue;
using test::PageClip;
using test::PagePicture;
using test::PumpUntil;
using test::SlidePageText;
using test::WriteFile;

// Shows pages that place a clip in a PageView and checks what is drawn and in which order the view
// signals. SetUp puts the names of several signals into the one list `events_`, so their order can
// be compared, and Undrawable fills `problems_` and `clip_`. A test writes its page beside the
// clips, navigates to it, waits for an event and then looks at the middle of the placed rectangle.
// Nothing clears `events_` during a test: Saw tells whether something ever happened, back() what
// happened last.
class PageViewClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Held by pointer so that TearDown can destroy the view, and with it these connections, before
    // it waits for the players.
    view_ = std::make_unique<PageView>();
    view_->SetScreen({QSize(200, 150), 1.0});
    view_->resize(200, 150);
    view_->SetClipOptions({{"ao", "null"}, {"framedrop", "no"}});
    view_->show();
    QObject::connect(view_.get(), &PageView::PageShown, [this] { events_.push_back("shown"); });
    QObject::connect(view_.get(), &PageView::TransitionFinished, [this] { events_.push_back("transition end"); });
    QObject::connect(view_.get(), &PageView::ContentEnded, [this] { events_.push_back("ended"); });
    QObject::connect(view_.get(), &PageView::ClipSound,
                     [this](bool on) { events_.push_back(on ? "sound on" : "sound off"); });
    QObject::connect(view_.get(), &PageView::Undrawable, [this](const QString& message, bool clip) {
      problems_.push_back(message);
      clip_ = clip;
    });
  }
  void TearDown() override {
    // The view goes at once; its clips' players are freed soon after.
    view_.reset();
    EXPECT_TRUE(ClipPlayback::WaitAllFreed(std::chrono::seconds(10)));
  }

  // A page placing `picture`, or with `clip` the clip at `picture`, 80 x 60
  // at (30, 20).
  std::string Page(const std::string& name, const std::string& picture, bool transition = false,
                   const std::optional<PageClip>& clip = std::nullopt) {
    const std::string path = clips_.Path(name);
    WriteFile(path, SlidePageText(PagePicture{picture, 80, 60, 30, 20}, transition, clip));
    return path;
  }
  std::string ClipPage(const std::string& name, const std::string& clip, bool transition = false) {
    // The clip's own path goes where a picture's would, and a PageClip is what marks the page as
    // having a clip.
    return Page(name, clip, transition, PageClip{});
  }
  // Pages carry clips once their reader knows the clip's line.
  static bool PagesCarryClips(const std::string& page) { return PageReader::Read(page).clip; }

  bool Saw(const char* event) const { return std::find(events_.begin(), events_.end(), event) != events_.end(); }
  // The middle of the 80 x 60 cut at (30, 20) is the view's pixel (70, 50).
  Hue ShownHue() { return CentreOf(view_->grab().toImage().copy(30, 20, 80, 60)); }

  Clips clips_;
  std::unique_ptr<PageView> view_;
  std::vector<std::string> events_;
  std::vector<QString> problems_;
  bool clip_ = false;  // as Undrawable said last
};

TEST_F(PageViewClipTest, ClipComesInWithItsTransitionPlaysOnlyAfterItThenEnds) {
  const std::string page = ClipPage("clip.htm", clips_.Colours(), true);
  ASSERT_TRUE(PagesCarryClips(page));
  view_->Navigate(page);
  ASSERT_TRUE(PumpUntil([&] { return Saw("ended"); }));
  // The sound began once the transition was over, and stopped at the end.
  EXPECT_EQ(events_, (std::vector<std::string>{"shown", "transition end", "sound on", "sound off", "ended"}));
  EXPECT_EQ(ShownHue(), Hue::Blue);
  EXPECT_TRUE(problems_.empty());
}

TEST_F(PageViewClipTest, LeavingThePageOrPausingTheShowStopsTheClipAtOnce) {
  const std::string page = ClipPage("clip.htm", clips_.Long());
  ASSERT_TRUE(PagesCarryClips(page));
  view_->Navigate(page);
  ASSERT_TRUE(PumpUntil([&] { return Saw("shown"); }));
  // Long is yellow from end to end, so this holds however far it has played.
  EXPECT_EQ(ShownHue(), Hue::Yellow);
  // Long has no sound: the colours clip has.
  const std::string sounding = ClipPage("sound.htm", clips_.Colours());
  view_->Navigate(sounding);
  ASSERT_TRUE(PumpUntil([&] { return Saw("sound on"); }));
  view_->PauseClip(true);
  // Read without running the event loop in between: the signal has to come from within PauseClip
  // itself. The same goes for HoldStill below.
  EXPECT_EQ(events_.back(), "sound off");
  view_->PauseClip(false);
  EXPECT_EQ(events_.back(), "sound on");
  view_->HoldStill(true);
  EXPECT_EQ(events_.back(), "sound off");
  view_->HoldStill(false);
  EXPECT_EQ(events_.back(), "sound on");

  // Left for a picture: silent at once, and the clip's player freed.
  const std::string picture = clips_.Path("still.bmp");
  QImage still(40, 30, QImage::Format_RGB32);
  still.fill(Qt::green);
  ASSERT_TRUE(still.save(QString::fromStdString(picture), "BMP"));
  view_->Navigate(Page("still.htm", picture));
  // Also checked straight after the call, so the sound must stop without waiting for the new
  // picture to be decoded.
  EXPECT_EQ(events_.back(), "sound off");
  ASSERT_TRUE(PumpUntil([&] { return ShownHue() == Hue::Green; }));
  // The view still exists here, unlike in TearDown, so it must have let go of both clips' players
  // by itself.
  EXPECT_TRUE(ClipPlayback::WaitAllFreed(std::chrono::seconds(10)));
}

TEST_F(PageViewClipTest, PosterShowsBeforeAndAfterItsClip) {
  const std::string poster = clips_.Path("poster.bmp");
  QImage still(40, 30, QImage::Format_RGB32);
  still.fill(Qt::yellow);
  ASSERT_TRUE(still.save(QString::fromStdString(poster), "BMP"));
  const std::string page = Page("live.htm", clips_.Colours(), false, PageClip{poster, true, false});
  ASSERT_TRUE(PagesCarryClips(page));
  // Held before the page is opened, so the clip cannot start and replace the poster before its
  // yellow has been looked at.
  view_->HoldStill(true);
  view_->Navigate(page);
  ASSERT_TRUE(PumpUntil([&] { return Saw("shown"); }));
  EXPECT_EQ(ShownHue(), Hue::Yellow);
  view_->HoldStill(false);
  ASSERT_TRUE(PumpUntil([&] { return Saw("ended"); }));
  // The clip ends on blue, so yellow means that the poster came back.
  EXPECT_EQ(ShownHue(), Hue::Yellow);
  // Muted: the show's music never stops for it.
  EXPECT_FALSE(Saw("sound on"));
}

TEST_F(PageViewClipTest, WhatGivesNothingToDrawSaysSoAndWhetherItIsAClip) {
  // The show passes over a picture only when unattended: the view says
  // which it is.
  const std::string broken = clips_.Path("broken.jpg");
  WriteFile(broken, "not a picture at all");
  view_->Navigate(Page("broken.htm", broken));
  ASSERT_TRUE(PumpUntil([&] { return !problems_.empty(); }));
  // `clip_` keeps only the latest answer, so it is read before the next page can overwrite it.
  EXPECT_FALSE(clip_);

  const std::string page = ClipPage("cut.htm", clips_.Cut());
  view_->Navigate(page);
  // The picture's message is still in the list, so the clip's makes two.
  ASSERT_TRUE(PumpUntil([&] { return problems_.size() == 2; }));
  EXPECT_EQ(problems_,
            (std::vector<QString>{"Impossible de lire l'image broken.jpg", "Impossible de lire la vidéo cut.mp4"}));
  EXPECT_TRUE(clip_);
  // With no frame to draw, the clip's place stays black.
  EXPECT_EQ(ShownHue(), Hue::Black);
}

}  // namespace
}  // namespace kalivue
