// SPDX-License-Identifier: GPL-3.0-or-later
// The show screen's handlers on the offscreen platform, the show built as
// the program builds it, with a clock the test steps: delays, manual mode
// and the control bar's way back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "EventLoop.h"
#include "ManualClock.h"
#include "PictureFixtures.h"
#include "app/ShowAssembly.h"
#include "base/ErrorReport.h"
#include "controls/Tcommandes.h"
#include "music/SdlMediaPlayer.h"
#include "page/SlidePage.h"
#include "screen/TDepart.h"
#include "view/PageView.h"

namespace kalivue {
namespace {

namespace fs = std::filesystem;

// The four delay items as the menu shows them.
struct DelayItem {
  void (*click)(TDepart& depart);
  QAction* ShowMenu::*item;
  RadioItem mark;
  const char* caption;
};
const DelayItem kDelayItems[] = {
    {[](TDepart& depart) { depart.d5sClick(); }, &ShowMenu::d5s, RadioItem::d5s, "Délai &3 s"},
    {[](TDepart& depart) { depart.d10sClick(); }, &ShowMenu::d10s, RadioItem::d10s, "Délai &5 s"},
    {[](TDepart& depart) { depart.d15sClick(); }, &ShowMenu::d15s, RadioItem::d15s, "Délai 1&0 s"},
    {[](TDepart& depart) { depart.d20sClick(); }, &ShowMenu::d20s, RadioItem::d20s, "Délai &15 s"}};

// A delay item waits two seconds more than its caption says: the reveal
// takes two.
int PromisedInterval(const QAction& item) {
  const QString seconds = item.text().remove(QLatin1Char('&')).section(QLatin1Char(' '), 1, 1);
  return (seconds.toInt() + 2) * 1000;
}

class ShowScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kalivue-screen-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    SetErrorReporter([this](const QString& text) { errors_.push_back(text); });
    previous_ = fs::current_path();
  }
  void TearDown() override {
    show_.reset();
    fs::current_path(previous_);
    SetErrorReporter({});
    fs::remove_all(root_);
  }

  // The show screen in a folder of `pictures` pictures, shown, its first
  // paint done: the black page is up and the first tick 100 ms away.
  // With `lazyForms` the bar and the about box are left to the show screen
  // to make when it needs them, as the program does.
  void Start(int pictures, const char* soundFile = nullptr, bool lazyForms = false, const ShowOptions& options = {}) {
    const fs::path folder = root_ / "pictures";
    fs::create_directories(folder);
    // 2 x 2 bitmaps: enough for the page writer to measure.
    for (int i = 0; i < pictures; ++i)
      fixtures::WriteFile(folder / (std::string(1, char('a' + i)) + ".bmp"),
                          fixtures::MakeBmp({.width = 2, .height = 2}));
    if (soundFile) std::ofstream(folder / soundFile) << "not a sound at all";
    fs::current_path(folder);
    remembered_ = options;
    ShowStart start;
    start.options = options;
    start.remember = [this](const OptionChange& change) {
      change(remembered_);
      ++rememberings_;
    };
    start.place.folder = folder.string() + "/";
    start.place.pagePath = SlidePagePath();
    show_ = std::make_unique<ShowAssembly>(std::move(start), clock_.MakeBackend(), std::make_unique<SdlMediaPlayer>());
    depart_ = &show_->Window();
    if (!lazyForms) show_->MakeForms();
    depart_->show();
    test::PumpUntil([&] { return show_->Timer1().Enabled() && !show_->State().FirstPaint; });
    // The folder is listed in the background; the ticks stepped by hand
    // must find it listed.
    test::PumpUntil([&] { return show_->Pictures().Listed() && show_->MusicSetUp(); });
    test::DeliverPosted();  // the steps queued by the first paint
    ASSERT_TRUE(show_->Timer1().Enabled());
  }

  // Runs `inside` once the bar's modal loop has started, then manual mode.
  void InManualMode(std::function<void()> inside) {
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(Bar().isVisible());
      inside();
    });
    depart_->dmClick();
  }

  int Index() { return show_->State().CurrentIndex; }
  bool OnlyMarked(std::optional<RadioItem> item) {
    for (RadioItem each : {RadioItem::d5s, RadioItem::d10s, RadioItem::d15s, RadioItem::d20s, RadioItem::dm})
      if (show_->Pop().IsMarked(each) != (item == each)) return false;
    return true;
  }
  Tcommandes& Bar() { return *show_->Bar(); }

  fs::path root_, previous_;
  testing::ManualClock clock_;
  std::unique_ptr<ShowAssembly> show_;
  TDepart* depart_ = nullptr;
  std::vector<QString> errors_;
  ShowOptions remembered_;
  int rememberings_ = 0;
};

TEST_F(ShowScreen, FirstPaintMarksTheDefaultDelayAndStartsTheShow) {
  Start(3);
  EXPECT_TRUE(OnlyMarked(RadioItem::d10s));
  EXPECT_EQ(show_->Pace().AutoDelay(), 7000);
  EXPECT_EQ(show_->Timer1().Interval(), 100);
  EXPECT_FALSE(show_->Pop().Zoomautomatique1->isChecked());
  EXPECT_FALSE(show_->Pop().Ambiancesonore1->isVisible());  // no sound file here
  EXPECT_FALSE(Bar().MusicButtonEnabled());
  clock_.Advance(100);
  EXPECT_EQ(Index(), 0);
  EXPECT_EQ(show_->Timer1().Interval(), 7000);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ShowScreen, ASoundTrackThatCannotOpenIsReportedAndThePicturesAreShownAllTheSame) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  Start(2, "broken.wav");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(OnlyMarked(RadioItem::d10s));
  EXPECT_TRUE(show_->Pop().Ambiancesonore1->isChecked());
  EXPECT_TRUE(Bar().MusicButtonEnabled());
  clock_.Advance(100);
  EXPECT_EQ(Index(), 0);
  clock_.Advance(7000);
  EXPECT_EQ(Index(), 1);
  depart_->Ambiancesonore1Click();
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(errors_.back(), QStringLiteral("Aucun périphérique MCI ouvert."));
}

// An arrow resting over the show goes: where the show came up, and where
// the menu showed it and a key closed it.
TEST_F(ShowScreen, AnArrowRestingOverTheShowGoes) {
  Start(2);
  // The pointer was resting over the show when it came up.
  EXPECT_TRUE(test::PumpUntil([&] { return depart_->cursor().shape() == Qt::BlankCursor; }));
  QTimer::singleShot(0, [&] { show_->Pop().hide(); });
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(depart_, &f1);
  EXPECT_NE(depart_->cursor().shape(), Qt::BlankCursor);
  EXPECT_TRUE(test::PumpUntil([&] { return depart_->cursor().shape() == Qt::BlankCursor; }));
}

TEST_F(ShowScreen, TheBarAndTheAboutBoxAreMadeWhenFirstNeededWithTheMusicStateSetBefore) {
  Start(3, nullptr, true);
  EXPECT_EQ(show_->Bar(), nullptr);  // not on the way to the first picture
  clock_.Advance(100);
  depart_->d5sClick();  // a delay closes the bar, which must exist for it
  const Tcommandes* made = show_->Bar();
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(Bar().MusicButtonEnabled());  // no sound file: disabled before the bar was made
  EXPECT_TRUE(OnlyMarked(RadioItem::d5s));
  EXPECT_EQ(show_->Timer1().Interval(), 5000);
  depart_->d10sClick();
  EXPECT_EQ(show_->Bar(), made);
}

TEST_F(ShowScreen, EachDelayItemSetsTheIntervalItsCaptionPromisesItsMarkAndRestartsTheCountdown) {
  Start(3);
  clock_.Advance(100);
  for (const DelayItem& c : kDelayItems) {
    const QAction& item = *(show_->Pop().*c.item);
    EXPECT_EQ(item.text().toStdString(), c.caption);
    const int interval = PromisedInterval(item);
    clock_.Advance(1000);  // part of the way into the running countdown
    const int before = Index();
    c.click(*depart_);
    EXPECT_EQ(show_->Timer1().Interval(), interval) << c.caption;
    EXPECT_TRUE(OnlyMarked(c.mark));
    clock_.Advance(interval - 1);
    EXPECT_EQ(Index(), before) << c.caption;
    clock_.Advance(1);
    EXPECT_EQ(Index(), (before + 1) % 3) << c.caption;
  }
}

TEST_F(ShowScreen, TheSameDelayChosenAgainBeforeAnyManualModeRestartsTheCountdown) {
  Start(3);
  clock_.Advance(100);
  depart_->d5sClick();
  clock_.Advance(3000);
  depart_->d5sClick();  // the hidden bar's close sets SavedDelay 0 first
  EXPECT_EQ(show_->Pace().SavedDelay(), 0);
  clock_.Advance(4999);
  EXPECT_EQ(Index(), 0);
  clock_.Advance(1);
  EXPECT_EQ(Index(), 1);
}

TEST_F(ShowScreen, ManualModeIsRefusedWithoutPictures) {
  Start(0);
  depart_->dmClick();  // would block in the bar's modal loop if it showed
  EXPECT_FALSE(Bar().isVisible());
  EXPECT_TRUE(OnlyMarked(RadioItem::d10s));
  EXPECT_EQ(show_->Timer1().Interval(), 100);
}

TEST_F(ShowScreen, ClosingTheBarPutsBackTheDelayInForce) {
  Start(3);
  clock_.Advance(100);
  for (const DelayItem& c : kDelayItems) {
    const int interval = PromisedInterval(*(show_->Pop().*c.item));
    c.click(*depart_);
    InManualMode([&] {
      EXPECT_EQ(show_->Timer1().Interval(), 600000);
      EXPECT_TRUE(OnlyMarked(RadioItem::dm));
      Bar().AutoClick();
    });
    EXPECT_FALSE(Bar().isVisible());
    EXPECT_EQ(show_->Timer1().Interval(), interval) << c.caption;
    EXPECT_TRUE(OnlyMarked(c.mark));
    const int before = Index();
    clock_.Advance(interval);  // a full delay after the close
    EXPECT_EQ(Index(), (before + 1) % 3);
  }
}

TEST_F(ShowScreen, ManualModeBeforeTheFirstSlideComesBackAtTheStartPace) {
  Start(3);
  InManualMode([&] { Bar().AutoClick(); });
  EXPECT_EQ(show_->Timer1().Interval(), 100);
  EXPECT_TRUE(OnlyMarked(std::nullopt));
  clock_.Advance(100);
  EXPECT_EQ(Index(), 0);
  EXPECT_EQ(show_->Timer1().Interval(), 7000);  // the first slide takes AutoDelay
}

TEST_F(ShowScreen, TheBarsQuitEndsTheShowAndRemovesThePage) {
  Start(3);
  clock_.Advance(100);
  const fs::path page = root_ / "run" / "kalivue" / "page.htm";
  ASSERT_TRUE(fs::exists(page));
  InManualMode([&] { Bar().SpeedButton1Click(); });
  EXPECT_FALSE(show_->Timer1().Enabled());
  EXPECT_TRUE(show_->Show().Ended());
  EXPECT_FALSE(fs::exists(page));
}

TEST_F(ShowScreen, FullScreenItemFlipsItsMark) {
  Start(1);
  depart_->Zoomautomatique1Click();
  EXPECT_TRUE(show_->Pop().Zoomautomatique1->isChecked());
  depart_->Zoomautomatique1Click();
  EXPECT_FALSE(show_->Pop().Zoomautomatique1->isChecked());
}

TEST_F(ShowScreen, RememberedChoicesAreInForceFromTheStart) {
  ShowOptions options;
  options.delay = 10;
  options.fullScreen = options.shuffle = options.caption = true;
  options.transition = {TransitionMode::Reveal, 4};
  Start(2, nullptr, false, options);
  EXPECT_TRUE(OnlyMarked(RadioItem::d15s));
  EXPECT_EQ(show_->Pace().AutoDelay(), 12000);
  const ShowMenu& pop = show_->Pop();
  EXPECT_TRUE(pop.Zoomautomatique1->isChecked());
  EXPECT_TRUE(pop.Entry(ChoiceKey::shuffle)->isChecked());
  EXPECT_TRUE(pop.Entry(ChoiceKey::caption)->isChecked());
  EXPECT_FALSE(pop.Entry(ChoiceKey::subfolders)->isChecked());
  EXPECT_FALSE(pop.Entry(ChoiceKey::fill)->isChecked());
  for (const QAction* item : pop.Level(ChoiceKey::transition)->actions())
    EXPECT_EQ(item->isChecked(), item->data().toString() == QStringLiteral("4")) << item->text().toStdString();
  clock_.Advance(100);
  EXPECT_EQ(show_->Timer1().Interval(), 12000);
  EXPECT_EQ(rememberings_, 0);  // starting changes nothing that is kept
}

TEST_F(ShowScreen, TransitionAndCaptionChoicesReachThePagesAndSpacePauses) {
  ShowOptions options;
  options.transition = {TransitionMode::Fade, 0};
  options.caption = true;
  Start(3, nullptr, false, options);
  const auto page = [this] {
    std::ifstream in(root_ / "run" / "kalivue" / "page.htm", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  clock_.Advance(100);
  ASSERT_EQ(Index(), 0);
  EXPECT_NE(page().find("content=\"blendTrans(Duration=2)\""), std::string::npos);
  EXPECT_NE(page().find("<div id=\"Legende\">"), std::string::npos);

  show_->Choices().Pick(ChoiceKey::transition, "none");
  show_->Choices().Pick(ChoiceKey::caption, "false");
  clock_.Advance(7000);
  ASSERT_EQ(Index(), 1);
  EXPECT_EQ(page().find("Page-Enter"), std::string::npos);
  EXPECT_EQ(page().find("Legende"), std::string::npos);

  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QApplication::sendEvent(depart_, &space);
  EXPECT_TRUE(show_->Pace().Paused());
  clock_.Advance(60000);
  EXPECT_EQ(Index(), 1);
  QApplication::sendEvent(depart_, &space);
  clock_.Advance(7000);
  EXPECT_EQ(Index(), 2);
}

TEST_F(ShowScreen, EveryMenuChoiceIsRemembered) {
  Start(2);
  depart_->d20sClick();
  depart_->Zoomautomatique1Click();
  for (ChoiceKey key :
       {ChoiceKey::subfolders, ChoiceKey::shuffle, ChoiceKey::unattended, ChoiceKey::fill, ChoiceKey::caption})
    EXPECT_TRUE(show_->Choices().Pick(key, OnValue(Choice(key))));
  EXPECT_TRUE(show_->Choices().Pick(ChoiceKey::transition, "fade"));
  ShowOptions expected;
  expected.delay = 15;
  expected.fullScreen = expected.subfolders = expected.shuffle = expected.unattended = expected.caption = true;
  expected.transition = {TransitionMode::Fade, 0};
  expected.fill = BackgroundFill::Blur;
  EXPECT_EQ(remembered_, expected);
  EXPECT_EQ(show_->Options(), expected);
  EXPECT_TRUE(show_->Pop().Entry(ChoiceKey::unattended)->isChecked());
  show_->Choices().Pick(ChoiceKey::unattended, "false");
  EXPECT_FALSE(remembered_.unattended);
  EXPECT_FALSE(show_->Pop().Entry(ChoiceKey::unattended)->isChecked());
  // A value the choice does not have changes nothing.
  const int before = rememberings_;
  EXPECT_FALSE(show_->Choices().Pick(ChoiceKey::transition, "23"));
  EXPECT_FALSE(show_->Choices().Pick(ChoiceKey::delay, "3"));  // the seed's items have handlers of their own
  EXPECT_EQ(rememberings_, before);
  // Manual mode is a way of showing, not a delay to keep.
  InManualMode([&] { Bar().AutoClick(); });
  EXPECT_EQ(remembered_.delay, 15);
}

// The delay's marked entry in the long delays' level, if any.
QString MarkedLongDelay(const ShowMenu& pop) {
  for (const QAction* item : pop.Level(ChoiceKey::delay)->actions())
    if (item->isChecked()) return item->text();
  return {};
}

TEST_F(ShowScreen, AnyDelayAndTransitionTimeSetThePace) {
  ShowOptions options;
  options.delay = 42;  // none of the menu's
  options.transitionTime = 3;
  Start(3, nullptr, false, options);
  // Marked by an entry of its own, at the end of the long delays' level.
  EXPECT_TRUE(OnlyMarked(std::nullopt));
  EXPECT_EQ(MarkedLongDelay(show_->Pop()), QStringLiteral("Délai 42 s"));
  EXPECT_EQ(show_->Pop().Level(ChoiceKey::delay)->actions().constLast()->text(), QStringLiteral("Délai 42 s"));
  clock_.Advance(100);
  ASSERT_EQ(Index(), 0);
  EXPECT_EQ(show_->Timer1().Interval(), 45000);
  clock_.Advance(44999);
  EXPECT_EQ(Index(), 0);
  clock_.Advance(1);
  EXPECT_EQ(Index(), 1);

  // A long delay of the level: in force at once, marked, remembered; the
  // entry of the odd one goes.
  depart_->PickChoice(ChoiceKey::delay, "300");
  EXPECT_EQ(show_->Timer1().Interval(), 303000);
  EXPECT_EQ(MarkedLongDelay(show_->Pop()), QStringLiteral("&5 min"));
  EXPECT_EQ(show_->Pop().Level(ChoiceKey::delay)->actions().size(), 5);
  EXPECT_EQ(remembered_.delay, 300);

  // A shorter transition shortens the interval by as much, the countdown
  // restarted.
  clock_.Advance(1000);
  EXPECT_TRUE(show_->Choices().Pick(ChoiceKey::transitionTime, "1"));
  EXPECT_EQ(remembered_.transitionTime, 1);
  EXPECT_EQ(show_->Timer1().Interval(), 301000);
  clock_.Advance(300999);
  EXPECT_EQ(Index(), 1);
  clock_.Advance(1);
  EXPECT_EQ(Index(), 2);

  // Manual mode takes the mark; its end gives it back.
  InManualMode([&] {
    EXPECT_EQ(MarkedLongDelay(show_->Pop()), QString());
    Bar().AutoClick();
  });
  EXPECT_EQ(show_->Timer1().Interval(), 301000);
  EXPECT_EQ(MarkedLongDelay(show_->Pop()), QStringLiteral("&5 min"));

  // Another start (another folder) takes it from its mark.
  show_->Pace().Start();
  EXPECT_EQ(show_->Pace().AutoDelay(), 301000);

  // A seed's item: its caption's seconds and the transition's.
  depart_->d5sClick();
  EXPECT_EQ(show_->Timer1().Interval(), 4000);
  EXPECT_TRUE(OnlyMarked(RadioItem::d5s));
  EXPECT_EQ(MarkedLongDelay(show_->Pop()), QString());
  EXPECT_EQ(remembered_.delay, 3);
}

// The show's screen coming and going: the owner of the show's screen is
// given a made-up list of screens, as the window system would change it.
class ScreensComeAndGo : public ShowScreen {
 protected:
  static constexpr QRect kLaptop{0, 0, 640, 480};
  static constexpr QRect kTv{640, 0, 1024, 768};

  void SetScreens(bool withTv) {
    ScreenList list{{{QStringLiteral("LAPTOP"), kLaptop, 1.0, nullptr}}, 0};
    if (withTv) list.screens.push_back({QStringLiteral("TV"), kTv, 1.0, nullptr});
    show_->Screen().UseSource([list] { return list; });
    show_->Screen().Recheck();
  }
  Placement PagePlacement() {
    std::ifstream file(root_ / "run" / "kalivue" / "page.htm", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ParseSlidePage(bytes).placement;
  }
  // The 2 x 2 picture centred on a screen of `size`, the view over the
  // whole show, the show over that screen.
  bool ShownOn(QRect screen) {
    const Placement place = PagePlacement();
    return depart_->geometry() == screen && View().geometry() == QRect(QPoint(0, 0), screen.size()) &&
           place.left == (screen.width() - 2) / 2 && place.top == (screen.height() - 2) / 2;
  }
  PageView& View() { return *depart_->findChild<PageView*>(); }
};

TEST_F(ScreensComeAndGo, TheShowMovesOffAScreenThatGoesAndBackWhenItReturns) {
  Start(3);
  clock_.Advance(100);
  SetScreens(true);
  show_->Choices().Pick(ChoiceKey::screen, "TV");  // as picked in the menu: at once, and remembered
  EXPECT_TRUE(ShownOn(kTv));
  EXPECT_EQ(remembered_.screen, "TV");
  EXPECT_EQ(show_->Options().screen, "TV");

  SetScreens(false);  // the TV unplugged
  EXPECT_TRUE(test::PumpUntil([&] { return ShownOn(kLaptop); }));
  EXPECT_EQ(Index(), 0);  // the same picture, rewritten for the laptop
  EXPECT_TRUE(show_->Timer1().Enabled());
  SetScreens(true);  // and back
  EXPECT_TRUE(test::PumpUntil([&] { return ShownOn(kTv); }));
  EXPECT_EQ(Index(), 0);
  clock_.Advance(7000);
  EXPECT_EQ(Index(), 1);  // the show goes on at its pace
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ScreensComeAndGo, ATransitionUnderWayEndsCleanlyWhenTheScreenGoes) {
  Start(3);
  clock_.Advance(100);
  SetScreens(true);
  show_->Screen().Choose(QStringLiteral("TV"));
  View().Transitions().SetClock([] { return 500; });  // stands a quarter of the way in
  clock_.Advance(7000);
  ASSERT_TRUE(test::PumpUntil([&] { return View().InTransition(); }));
  SetScreens(false);
  EXPECT_TRUE(test::PumpUntil([&] { return ShownOn(kLaptop); }));
  EXPECT_FALSE(View().InTransition());
  EXPECT_TRUE(test::PumpUntil([&] { return !View().IsLoading(); }));
  EXPECT_EQ(Index(), 1);
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace kalivue
