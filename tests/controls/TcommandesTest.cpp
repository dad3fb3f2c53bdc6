// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Tcommandes.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "base/ErrorReport.h"
#include "controls/DragHandle.h"
#include "support/ManualClock.h"

namespace kalivue {
namespace {

// RecordingMarks uses each item's numeric value as an index into an array of five, so the values
// must stay within 0 to 4.
constexpr std::array<RadioItem, 5> kRadioItems{RadioItem::d5s, RadioItem::d10s, RadioItem::d15s, RadioItem::d20s,
                                               RadioItem::dm};

// Stands in for the menu's marks: it keeps each item's state in an array that the tests can read
// back, and counts how often dm is cleared as a sign that the close steps ran.
class RecordingMarks final : public DelayMarks {
 public:
  bool IsMarked(RadioItem item) const override { return marks_[static_cast<size_t>(item)]; }
  void SetMarked(RadioItem item, bool marked) override {
    marks_[static_cast<size_t>(item)] = marked;
    // MarkOnly clears dm once per run of the close steps.
    if (item == RadioItem::dm && !marked) ++clears;
  }
  // Gives the marked item, or nothing if none is marked. A second marked item fails the running
  // test, so comparing the result also checks that the marks exclude each other.
  std::optional<RadioItem> Marked() const {
    std::optional<RadioItem> found;
    for (RadioItem item : kRadioItems)
      if (IsMarked(item)) {
        EXPECT_FALSE(found) << "two radio items marked";
        found = item;
      }
    return found;
  }
  int clears = 0;

 private:
  std::array<bool, 5> marks_{};
};

// One counter for each operation wired in the fixture. The key test picks a counter through a
// pointer to member and adds up all five to catch stray calls.
struct Calls {
  int first = 0, previous = 0, next = 0, last = 0, music = 0;
};

// Wires a bar to a real ShowTimer and ShowPace, with a manual clock below and counting callbacks
// above. Tests move time with clock.Advance, so ten minutes pass without waiting.
class TcommandesTest : public ::testing::Test {
 protected:
  TcommandesTest() : timer(clock.MakeBackend(), 7000) {
    timer.OnTimer = [this] { ++ticks; };
    BarActions actions;
    actions.ShowFirst = [this] { ++calls.first; };
    actions.ShowPrevious = [this] { ++calls.previous; };
    actions.ShowNext = [this] { ++calls.next; };
    actions.ShowLast = [this] { ++calls.last; };
    actions.ToggleMusic = [this] { ++calls.music; };
    bar = std::make_unique<Tcommandes>(pace, std::move(actions));
  }
  // The reporter is shared by the whole process, and one test installs a lambda that refers to its
  // own local list. It must be gone before the next test.
  ~TcommandesTest() override { SetErrorReporter({}); }

  // Manual mode entered while `savedDelay` was in force: that delay saved,
  // ten minutes counting down, the bullet on "Mode manuel".
  void EnterManualMode(int savedDelay) {
    // The interval has to be in force before EnterManualMode, because that call saves it and puts
    // the manual delay in its place.
    timer.SetInterval(savedDelay);
    timer.SetEnabled(true);
    pace.EnterManualMode();
    // Counting starts after entry, so that whatever clears happened on the way in don't mix with
    // those of the close under test.
    marks.clears = 0;
  }

  // Shows the bar modally; `whileShown` runs inside its loop and must close it.
  void ExecWith(std::function<void()> whileShown) {
    // The zero timer can fire only once an event loop runs, which is the one inside exec(). The
    // flag proves that the callback ran, so a test can't pass with its steps skipped.
    bool ran = false;
    QTimer::singleShot(0, bar.get(), [&] {
      ran = true;
      whileShown();
    });
    // A safety net so a bar that fails to close fails the test, not the run.
    QTimer safety;
    safety.setSingleShot(true);
    // The qualified call goes straight to QDialog and past any override in Tcommandes. The loop
    // ends even when the bar's own way of closing is what broke.
    QObject::connect(&safety, &QTimer::timeout, bar.get(), [this] { bar->QDialog::done(-1); });
    safety.start(5000);
    bar->exec();
    EXPECT_TRUE(ran);
  }

  QToolButton* Button(const char* name) const { return bar->findChild<QToolButton*>(QLatin1String(name)); }
  DragHandle* Handle(const char* name) const { return bar->findChild<DragHandle*>(QLatin1String(name)); }

  // Delivers the press straight to the bar, at once and without a window, so it works while the
  // bar is hidden. KeysReachTheShownBarThroughItsWindow covers the route through the window.
  void SendKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(bar.get(), &press);
  }

  // The order of these members matters. The timer's initialiser uses the clock, and pace refers to
  // timer and marks, so each must be built first. The bar comes last and is therefore destroyed
  // first, while the pace it was given still exists.
  testing::ManualClock clock;
  ShowTimer timer;
  RecordingMarks marks;
  ShowPace pace{timer, marks};
  Calls calls;
  int ticks = 0;
  std::unique_ptr<Tcommandes> bar;
};

TEST_F(TcommandesTest, StartsHiddenAtTheBottomRightCornerOfThePrimaryScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_FALSE(bar->isVisible());
  // QRect::bottomRight() is the last pixel inside, not one past it: a 1920 by 1080 screen at the
  // origin gives (1919, 1079). Both sides use the same convention, so equal means flush.
  EXPECT_EQ(QRect(bar->pos(), bar->size()).bottomRight(), screen.bottomRight());
  const Qt::WindowFlags flags = bar->windowFlags();
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  // Compared as a whole type and not as a flag, because Qt::Tool shares bits with Qt::Dialog and a
  // bit test would accept a plain dialog too.
  EXPECT_EQ(bar->windowType(), Qt::Tool);
}

// The buttons, left to right, and the handle at each end.
const char* const kButtons[] = {"Debut", "BGA", "Auto", "BDR", "Fin", "Bmus", "SpeedButton1"};
// Left to right, like the buttons: Panel2 is the left handle and Panel1 the right one. The
// crossing test builds its expected order from this.
const char* const kHandles[] = {"Panel2", "Panel1"};

TEST_F(TcommandesTest, EveryButtonHasItsHintAndAHandCursorAndTakesNoFocus) {
  const char* const hints[] = {"RETOUR A LA PREMIERE IMAGE",
                               "IMAGE PRECEDENTE",
                               "RETOUR AU MODE AUTOMATIQUE",
                               "IMAGE SUIVANTE",
                               "AVANCE A LA DERNIERE IMAGE",
                               "AMBIANCE SONORE",
                               "QUITTER"};
  // One index walks both tables, so a button added to one without the other stops the build.
  static_assert(std::size(hints) == std::size(kButtons));
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    SCOPED_TRACE(kButtons[i]);
    QToolButton* button = Button(kButtons[i]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QString::fromLatin1(hints[i]));
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(button->autoRaise());
  }
  EXPECT_EQ(Button("Auto")->text(), "A");
  EXPECT_EQ(Button("SpeedButton1")->text(), "Q");
  for (const char* name : kHandles) {
    ASSERT_NE(Handle(name), nullptr) << name;
    EXPECT_EQ(Handle(name)->cursor().shape(), Qt::SizeAllCursor) << name;
  }
}

// What the pointer meets crossing the bar: a handle, the buttons in their
// order side by side, the other handle; the handles take the press over
// their whole face, from top to bottom.
TEST_F(TcommandesTest, ACrossingMeetsAHandleTheButtonsInOrderAndTheOtherHandle) {
  // Walks the middle row column by column and notes a name only when it changes. Seven buttons and
  // two handles must give nine entries; a widget met again after another would appear twice.
  std::vector<QString> met;
  for (int x = 0; x < bar->width(); ++x) {
    const QWidget* under = bar->childAt(x, bar->height() / 2);
    if (!under || under->objectName() == "Panel3") {
      // Only the form's edge at the far right is bare.
      EXPECT_GE(x, bar->width() - 1) << "nothing to press at " << x;
      continue;
    }
    if (met.empty() || met.back() != under->objectName()) met.push_back(under->objectName());
  }
  std::vector<QString> expected{kHandles[0]};
  for (const char* name : kButtons) expected.emplace_back(name);
  expected.emplace_back(kHandles[1]);
  EXPECT_EQ(met, expected);
  for (const char* name : kHandles) {
    const QRect face = Handle(name)->geometry();
    // childAt returns the topmost child at a point. A label or other widget lying over a handle
    // would be returned in its stead and would swallow the press there.
    for (int y = 0; y < bar->height(); ++y)
      for (int x : {face.left(), face.center().x(), face.right()})
        EXPECT_EQ(bar->childAt(x, y), Handle(name)) << name << " at " << x << "," << y;
  }
  for (const char* name : kButtons) EXPECT_EQ(Button(name)->height(), bar->height()) << name;
}

TEST_F(TcommandesTest, RendersNavyEndsRedAndLimeLettersAndYellowArrows) {
  // grab() paints the widget into a picture without showing it, so the colours can be checked on
  // the hidden bar.
  const QImage image = bar->grab().toImage();
  // Tells whether at least one pixel of the area passes the test. QRect's right and bottom are the
  // last pixels inside, hence the inclusive bounds.
  const auto has = [&](QRect area, auto test) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (test(image.pixelColor(x, y))) return true;
    return false;
  };
  // Navy is compared exactly, as it is expected as a flat fill. The other colours come from
  // letters and pictures whose smoothed edges blend, so they get ranges.
  const auto navy = [](QColor c) { return c == QColor(0, 0, 0x80); };
  const auto red = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
  const auto lime = [](QColor c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; };
  const auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 60; };
  const auto black = [](QColor c) { return c.red() < 40 && c.green() < 40 && c.blue() < 40; };
  const auto cyan = [](QColor c) { return c.green() > 200 && c.blue() > 200 && c.red() < 60; };
  // A button's face, inside its edge.
  const auto face = [&](const char* name) { return Button(name)->geometry().adjusted(1, 1, -1, -1); };

  const int right = bar->width() - 1;
  for (int y = 0; y < bar->height(); ++y) EXPECT_TRUE(navy(image.pixelColor(right, y))) << "right column, row " << y;
  for (const char* name : kHandles) EXPECT_TRUE(navy(image.pixelColor(Handle(name)->geometry().center()))) << name;
  // Between the handles, no navy.
  const QRect between(QPoint(Handle("Panel2")->geometry().right() + 4, 2),
                      QPoint(Handle("Panel1")->geometry().left() - 1, bar->height() - 3));
  // The area leaves out three columns beside the left handle and two rows at the top and bottom,
  // so navy in those edges does not count.
  EXPECT_FALSE(has(between, navy));
  EXPECT_TRUE(has(face("Auto"), red));
  EXPECT_TRUE(has(face("SpeedButton1"), lime));
  EXPECT_TRUE(has(face("Bmus"), red));
  EXPECT_TRUE(has(face("Bmus"), cyan));
  for (const char* name : {"Debut", "BGA", "BDR", "Fin"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(has(face(name), yellow));
    EXPECT_TRUE(has(face(name), black));
  }
}

TEST_F(TcommandesTest, CloseOnTheHiddenBarRestoresTheSavedDelayAndItsMark) {
  struct Case {
    int savedDelay;
    std::optional<RadioItem> mark;
    std::optional<int> otherDelay = std::nullopt;  // marked in the items' stead
  };
  // Delays without an item of their own are marked in whole seconds after 2000 ms are taken off:
  // 302000 gives 300 and 44000 gives 42. 44500 would give 42.5, so nothing is marked, and neither
  // is anything for 100 or 0.
  const Case cases[] = {{5000, RadioItem::d5s},      {7000, RadioItem::d10s},   {12000, RadioItem::d15s},
                        {17000, RadioItem::d20s},    {100, std::nullopt},       {0, std::nullopt},
                        {302000, std::nullopt, 300}, {44000, std::nullopt, 42}, {44500, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.savedDelay);
    EnterManualMode(c.savedDelay);
    // Uses up a second of the manual countdown first, so that a countdown carried over can be told
    // from one restarted by the close.
    clock.Advance(1000);
    ticks = 0;

    bar->Close();

    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(timer.Interval(), c.savedDelay);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(marks.Marked(), c.mark);
    EXPECT_EQ(marks.OtherDelayMarked(), c.otherDelay);
    EXPECT_EQ(marks.clears, 1);
    // The countdown restarted at the close: the next tick is one saved delay away.
    if (c.savedDelay > 0) {
      // For 5000 the clock goes to 4999 without a tick, and the last millisecond brings it. This
      // pins the restart to the moment of the close.
      clock.Advance(c.savedDelay - 1);
      EXPECT_EQ(ticks, 0);
      clock.Advance(1);
      EXPECT_EQ(ticks, 1);
    } else {
      // A saved delay of 0 leaves the timer enabled but without ticks. Twice the manual delay is
      // long enough to reveal a manual countdown still running.
      clock.Advance(kManualDelay * 2);
      EXPECT_EQ(ticks, 0);
    }
  }
}

TEST_F(TcommandesTest, EveryWayOutOfTheShownBarRunsTheCloseStepsOnce) {
  struct Way {
    const char* name;
    std::function<void(Tcommandes&)> close;
  };
  // The Escape entries go through the bar's window, which exists only once the bar has been shown,
  // so these functions must run inside ExecWith.
  const Way ways[] = {
      {"A button", [](Tcommandes& b) { b.findChild<QToolButton*>("Auto")->click(); }},
      {"Escape", [](Tcommandes& b) { QTest::keyClick(b.windowHandle(), Qt::Key_Escape); }},
      {"Shift+Escape", [](Tcommandes& b) { QTest::keyClick(b.windowHandle(), Qt::Key_Escape, Qt::ShiftModifier); }},
      {"Close()", [](Tcommandes& b) { b.Close(); }},
      {"reject()", [](Tcommandes& b) { b.reject(); }},
      {"close request", [](Tcommandes& b) { b.close(); }},
  };
  // The same bar serves all the ways in turn. Anything left over from one close, such as a guard
  // against running the steps twice, would upset the next round.
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    EnterManualMode(12000);
    ExecWith([&] { way.close(*bar); });
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(marks.clears, 1);
    EXPECT_EQ(timer.Interval(), 12000);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(marks.Marked(), RadioItem::d15s);
    // Still works as a hidden bar after having been shown and closed.
    EnterManualMode(5000);
    bar->Close();
    EXPECT_EQ(marks.clears, 1);
    EXPECT_EQ(timer.Interval(), 5000);
  }
}

TEST_F(TcommandesTest, QuitSwitchesTheTimerOffBeforeTheClose) {
  EnterManualMode(7000);
  ticks = 0;
  // Q closes the bar as A does, but the timer stays off. The close steps still put back the
  // interval and its mark without switching the timer on again.
  ExecWith([this] { Button("SpeedButton1")->click(); });
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 7000);
  EXPECT_EQ(marks.Marked(), RadioItem::d10s);
  EXPECT_EQ(marks.clears, 1);
  // Longer than both the saved and the manual delay, so either countdown would have ticked by now.
  clock.Advance(kManualDelay * 2);
  EXPECT_EQ(ticks, 0);
}

TEST_F(TcommandesTest, TheManualIntervalKeepsTickingWhileTheBarIsShown) {
  EnterManualMode(7000);
  ticks = 0;
  ExecWith([this] {
    // The clock moves by exactly one manual delay inside the modal loop. One tick in total shows
    // that the timer runs while the bar is open, and that closing adds none.
    clock.Advance(kManualDelay);
    bar->Close();
  });
  EXPECT_EQ(ticks, 1);
}

TEST_F(TcommandesTest, NavigationButtonsCallTheirOperations) {
  // click() works on the hidden bar. BGA gets two clicks and BDR three, so a swap of the two would
  // show in the counts.
  Button("Debut")->click();
  Button("BGA")->click();
  Button("BGA")->click();
  Button("BDR")->click();
  Button("BDR")->click();
  Button("BDR")->click();
  Button("Fin")->click();
  Button("Bmus")->click();
  EXPECT_EQ(calls.first, 1);
  EXPECT_EQ(calls.previous, 2);
  EXPECT_EQ(calls.next, 3);
  EXPECT_EQ(calls.last, 1);
  EXPECT_EQ(calls.music, 1);
  EXPECT_EQ(marks.clears, 0) << "no button but A and Q closes the bar";
}

TEST_F(TcommandesTest, KeysStepWhateverTheModifiersAndRepeat) {
  struct Case {
    int key;
    // Points at the counter this key must raise, so that one loop can serve all four keys.
    int Calls::*counter;
  };
  const Case cases[] = {{Qt::Key_PageUp, &Calls::previous},
                        {Qt::Key_PageDown, &Calls::next},
                        {Qt::Key_End, &Calls::last},
                        {Qt::Key_Home, &Calls::first}};
  const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier,
                                             Qt::ShiftModifier | Qt::ControlModifier};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    calls = {};
    for (Qt::KeyboardModifiers mods : modifiers) SendKey(c.key, mods);
    // Held down: every auto-repeat steps again.
    for (int i = 0; i < 3; ++i) SendKey(c.key, Qt::NoModifier, true);
    // Five presses with different modifiers and three repeats make eight. The sum below is also
    // eight only if no other counter moved.
    EXPECT_EQ(calls.*c.counter, 8);
    EXPECT_EQ(calls.first + calls.previous + calls.next + calls.last + calls.music, 8);
  }
}

TEST_F(TcommandesTest, OtherKeysDoNothing) {
  EnterManualMode(7000);
  // QDialog by default answers Return and Enter by clicking its default button, which is why they
  // stand among the keys that must do nothing here.
  for (int key : {Qt::Key_F1, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_A, Qt::Key_Q, Qt::Key_Left})
    SendKey(key);
  QTest::keyClick(bar.get(), Qt::Key_A);
  EXPECT_EQ(calls.first + calls.previous + calls.next + calls.last + calls.music, 0);
  EXPECT_EQ(marks.clears, 0);
  // The interval is still the manual one, so none of the keys ended manual mode.
  EXPECT_EQ(timer.Interval(), kManualDelay);
}

TEST_F(TcommandesTest, KeysReachTheShownBarThroughItsWindow) {
  EnterManualMode(5000);
  // Events sent to the window pass through Qt's own choice of receiver, unlike SendKey. F1 comes
  // before the visibility check to show that an unused key doesn't close the bar.
  ExecWith([this] {
    QTest::keyClick(bar->windowHandle(), Qt::Key_PageDown);
    QTest::keyClick(bar->windowHandle(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(bar->windowHandle(), Qt::Key_F1);
    EXPECT_TRUE(bar->isVisible());
    bar->Close();
  });
  EXPECT_EQ(calls.next, 1);
  EXPECT_EQ(calls.first, 1);
}

TEST_F(TcommandesTest, DisabledMusicButtonDoesNothing) {
  bar->SetMusicButtonEnabled(false);
  EXPECT_FALSE(bar->MusicButtonEnabled());
  // Tried both ways: click() asks the button directly, while mouseClick sends it a press and a
  // release.
  Button("Bmus")->click();
  QTest::mouseClick(Button("Bmus"), Qt::LeftButton);
  EXPECT_EQ(calls.music, 0);
  bar->SetMusicButtonEnabled(true);
  Button("Bmus")->click();
  EXPECT_EQ(calls.music, 1);
}

TEST_F(TcommandesTest, AFailingOperationIsReportedAndTheBarGoesOn) {
  QStringList reported;
  // The list is a local captured by reference. The fixture's destructor removes the reporter after
  // the test body has ended.
  SetErrorReporter([&](const QString& text) { reported << text; });
  BarActions failing;
  // Only this operation is set; the others stay empty functions. The button and the Page Down key
  // both lead to it, so two reports are expected.
  failing.ShowNext = [] { throw std::runtime_error("Fichier introuvable"); };
  Tcommandes other(pace, failing);
  other.findChild<QToolButton*>("BDR")->click();
  QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QCoreApplication::sendEvent(&other, &pageDown);
  // Stops the test here if a report is missing, since the next line indexes the list.
  ASSERT_EQ(reported.size(), 2);
  EXPECT_TRUE(reported[0].startsWith("Fichier introuvable"));
  // Unwired operations are simply absent.
  other.findChild<QToolButton*>("Debut")->click();
  // Calling an empty std::function throws std::bad_function_call. The count staying at two shows
  // that no such exception was reported.
  EXPECT_EQ(reported.size(), 2);
}

// Sends mouse events to the bar's window, which must exist, so each test shows the bar first.
// Local positions are worked out anew for each event because the window moves under the pointer
// during a drag.
class DragTest : public TcommandesTest {
 protected:
  // The pointer's position on the screen, fed to the bar's window as a real
  // pointer would be.
  void PointerAt(QPoint global, Qt::MouseButtons held) {
    QWindow* window = bar->windowHandle();
    const QPoint local = global - window->position();
    // A move has no button that caused it, only those held down; the press and release name their
    // button. NoButton as the held state means a pointer moving freely.
    QMouseEvent move(QEvent::MouseMove, local, local, global, Qt::NoButton, held, Qt::NoModifier);
    QGuiApplication::sendEvent(window, &move);
  }
  void Press(QPoint global, Qt::MouseButton button) {
    QWindow* window = bar->windowHandle();
    const QPoint local = global - window->position();
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, button, button, Qt::NoModifier);
    QGuiApplication::sendEvent(window, &press);
  }
  void Release(QPoint global, Qt::MouseButton button) {
    QWindow* window = bar->windowHandle();
    const QPoint local = global - window->position();
    // The held buttons describe the state after the event, so a release of the one pressed button
    // reports none.
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, button, Qt::NoButton, Qt::NoModifier);
    QGuiApplication::sendEvent(window, &release);
  }
  // Moves in two steps, both measured from the start. For (-300, -200) the first lands at (-150,
  // -100); a handle that added up both distances would end at (-450, -300).
  void DragBy(QPoint grab, QPoint by, Qt::MouseButton button) {
    const QPoint start = bar->pos() + grab;
    Press(start, button);
    PointerAt(start + by / 2, button);
    PointerAt(start + by, button);
    Release(start + by, button);
  }
};

TEST_F(DragTest, AnyButtonOnEitherHandleMovesTheWholeBar) {
  struct Case {
    QPoint grab;
    Qt::MouseButton button;
    QPoint by;
  };
  // The first and third grabs are on the left handle and the second on the right one. They use
  // different rows too, as the whole face takes the press.
  const Case cases[] = {
      {{8, 16}, Qt::LeftButton, {-300, -200}},
      {{248, 5}, Qt::RightButton, {40, -500}},
      {{1, 30}, Qt::MiddleButton, {-2000, 3000}},  // past the screen's edges
  };
  bar->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const QPoint before = bar->pos();
    DragBy(c.grab, c.by, c.button);
    EXPECT_EQ(bar->pos(), before + c.by);
    // Released: the pointer moves on, the bar stays.
    PointerAt(bar->pos() + QPoint(50, 50), Qt::NoButton);
    EXPECT_EQ(bar->pos(), before + c.by);
  }
  bar->Close();
}

TEST_F(DragTest, APressOnAButtonDoesNotDrag) {
  bar->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
  const QPoint before = bar->pos();
  // Both points must lie on buttons: x 30 and 95 are between the handles. If the layout changes so
  // that a handle covers one of them, the bar moves and the test fails.
  DragBy({30, 16}, {-100, -100}, Qt::LeftButton);
  DragBy({95, 16}, {-100, -100}, Qt::RightButton);
  EXPECT_EQ(bar->pos(), before);
  bar->Close();
}

TEST_F(DragTest, TheBarShowsWhereItWasLeftAtTheNextShowing) {
  EnterManualMode(7000);
  ExecWith([this] {
    DragBy({8, 16}, {-400, -500}, Qt::LeftButton);
    bar->Close();
  });
  const QPoint left = bar->pos();
  QPoint shownAt;
  ExecWith([&] {
    // Read from the window while the bar is shown, which is where the screen has it, and compared
    // with the position kept by the widget after the first close.
    shownAt = bar->windowHandle()->position();
    bar->Close();
  });
  EXPECT_EQ(shownAt, left);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The distance from the screen's corner equals the drag exactly, so the bar started in the
  // corner and closing didn't shift it.
  EXPECT_EQ(QRect(left, bar->size()).bottomRight(), screen.bottomRight() + QPoint(-400, -500));
}

}  // namespace
}  // namespace kalivue
