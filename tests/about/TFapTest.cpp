// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/TFap.h"

#include "AboutTestUtil.h"
#include "EventLoop.h"
#include "about/AboutPicture.h"
#include "about/DecodeText.h"
#include "about/MoveTimer.h"
#include "about/StoredTexts.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

#include <cstdlib>

namespace kalivue {
namespace {

using test::DeliverPosted;
using test::PumpUntil;
using testing::StepWatch;
using testing::ThreadCount;

// Stands in for the desktop's URL opener.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  // Qt finds this slot by its name, given as a string to setUrlHandler, so a renamed slot compiles
  // but is no longer called.
  void Open(const QUrl& url) { urls << url; }
};

TEST(TFap, DesignMatchesThePicture) {
  TFap fap;
  EXPECT_EQ(fap.size(), QSize(325, 211));
  EXPECT_TRUE(fap.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(fap.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(fap.isModal());
  EXPECT_FALSE(fap.isVisible());
  EXPECT_EQ(fap.P1()->geometry(), QRect(18, 19, 289, 161));
  // The memo is as large as the panel, so at a top of 161 it lies just below the visible part and
  // at -161 just above it.
  EXPECT_EQ(fap.Gen()->size(), QSize(289, 161));
  EXPECT_EQ(fap.Gen()->parentWidget(), fap.P1());
  EXPECT_EQ(fap.SpeedButton1()->geometry(), QRect(232, 186, 73, 17));
  EXPECT_EQ(fap.SpeedButton2()->geometry(), QRect(16, 186, 97, 17));
  EXPECT_EQ(fap.SpeedButton1()->text(), QString::fromUtf8("FERMER"));
  EXPECT_EQ(fap.SpeedButton2()->text(), QString::fromUtf8("Ecrire à l'auteur"));
  for (const QToolButton* b : {fap.SpeedButton1(), fap.SpeedButton2()}) {
    EXPECT_TRUE(b->autoRaise());
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
  }
  EXPECT_TRUE(fap.Gen()->isReadOnly());
  EXPECT_EQ(fap.Gen()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(fap.Gen()->font().pixelSize(), 16);
  EXPECT_EQ(fap.Gen()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  const QStringList lines = fap.Gen()->toPlainText().split(QLatin1Char('\n'));
  // Must stop the test on a mismatch, as the lines are indexed right below.
  ASSERT_EQ(lines.size(), 8);
  EXPECT_TRUE(lines[1].isEmpty());
  EXPECT_TRUE(lines[5].isEmpty());
  for (int i = 0; i < 8; ++i) {
    const std::string plain = DecodeText(CreditKey, CreditLines[static_cast<std::size_t>(i)]);
    EXPECT_EQ(lines[i].toUtf8().toStdString(), plain) << i;
  }
}

TEST(TFap, PictureIsOursAndItsTransparentColourCutsTheWindow) {
  const QImage picture = AboutPicture();
  EXPECT_EQ(picture.size(), QSize(325, 211));
  // 24 bits leave no room for alpha: transparency can come only from the key colour.
  EXPECT_EQ(picture.depth(), 24);
  const QColor key = TransparentColour(picture);
  // The corners are cut; the middle of the frame and the panel are not.
  EXPECT_EQ(picture.pixelColor(0, 0), key);
  EXPECT_EQ(picture.pixelColor(324, 210), key);
  EXPECT_NE(picture.pixelColor(162, 5), key);
  EXPECT_NE(picture.pixelColor(0, 105), key);

  TFap fap;
  const QRegion shape = fap.mask();
  EXPECT_FALSE(shape.contains(QPoint(0, 210)));
  EXPECT_FALSE(shape.contains(QPoint(0, 0)));
  EXPECT_TRUE(shape.contains(QPoint(162, 105)));
  EXPECT_TRUE(shape.contains(QPoint(0, 105)));
  EXPECT_TRUE(shape.contains(QPoint(162, 1)));
}

TEST(TFap, OpeningScrollsFromBelowThePanelAndClosingStopsIt) {
  TFap fap;
  fap.show();
  // No event has been handled since show(), so no step can have moved the memo yet.
  EXPECT_EQ(fap.Gen()->y(), 161);
  ASSERT_NE(fap.Scroller(), nullptr);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // QRect::center() rounds down: on a 1920 x 1080 screen at the origin it is (959, 539), and
  // taking off (162, 105) puts the box at (797, 434).
  EXPECT_EQ(fap.pos(), screen.center() - QPoint(fap.width() / 2, fap.height() / 2));
  // Three steps of 2 pixels: 161, 159, 157, 155.
  EXPECT_TRUE(PumpUntil([&] { return fap.Gen()->y() <= 155; }));

  // Taken before the click, because the box lets go of its scroller on closing and the checks
  // below still need it.
  const auto scroller = fap.Scroller();
  fap.SpeedButton1()->click();
  EXPECT_FALSE(fap.isVisible());
  EXPECT_EQ(fap.Scroller(), nullptr);
  EXPECT_TRUE(scroller->Terminated());
  const int stoppedAt = fap.Gen()->y();
  // A step still queued when the worker left arrives now and does nothing.
  ASSERT_TRUE(scroller->WaitFinished(std::chrono::milliseconds(2000)));
  DeliverPosted();
  EXPECT_EQ(fap.Gen()->y(), stoppedAt);

  // Reopening starts again from below the panel, with a new scroller.
  fap.show();
  EXPECT_EQ(fap.Gen()->y(), 161);
  // The old scroller is still held here, so the new one cannot have been given the same address
  // and the comparison means something.
  EXPECT_NE(fap.Scroller(), scroller);
  EXPECT_TRUE(PumpUntil([&] { return fap.Gen()->y() < 161; }));
  fap.close();
}

TEST(TFap, WindowCloseRequestStopsTheScroller) {
  TFap fap;
  fap.show();
  const auto scroller = fap.Scroller();
  QCloseEvent request;
  // sendEvent handles the request before it returns, so the state can be checked at once, without
  // the close button or the event loop.
  QCoreApplication::sendEvent(&fap, &request);
  EXPECT_FALSE(fap.isVisible());
  EXPECT_TRUE(scroller->Terminated());
  EXPECT_TRUE(scroller->WaitFinished(std::chrono::milliseconds(2000)));
}

TEST(TFap, EscapeDoesNotCloseTheBox) {
  TFap fap;
  fap.show();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // A plain QDialog hides itself on this key; the box has to stay open.
  QCoreApplication::sendEvent(&fap, &press);
  EXPECT_TRUE(fap.isVisible());
  fap.close();
}

TEST(TFap, HundredOpeningsLeaveNoScrollerRunning) {
  TFap fap;
  // Clears what building the box has posted before the threads are counted.
  DeliverPosted();
  const int threadsBefore = testing::BaselineThreadCount();
  // Weak pointers, so that this list does not itself keep the scrollers alive and the expiry check
  // below can succeed.
  std::vector<std::weak_ptr<MoveTimer>> scrollers;
  for (int i = 0; i < 100; ++i) {
    fap.show();
    scrollers.push_back(fap.Scroller());
    // Now and then the credits have moved before the box closes.
    if (i % 10 == 0) ASSERT_TRUE(PumpUntil([&] { return fap.Gen()->y() < 161; }));
    else DeliverPosted();
    fap.close();
  }
  // At most the earlier count, not exactly it: an unrelated helper thread may have ended in the
  // meantime.
  EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threadsBefore; }))
      << ThreadCount() << " threads, " << threadsBefore << " before";
  // Each scroller freed itself once done.
  EXPECT_TRUE(PumpUntil([&] {
    for (const auto& s : scrollers) {
      if (!s.expired()) {
        return false;
      }
    }
    return true;
  }));
  const int stoppedAt = fap.Gen()->y();
  DeliverPosted();
  EXPECT_EQ(fap.Gen()->y(), stoppedAt);
}

TEST(TFap, DestroyingTheOpenBoxStopsItsScroller) {
  auto fap = std::make_unique<TFap>();
  // A first opening lets Qt start whatever threads of its own it keeps.
  fap->show();
  // The first scroller's worker must be gone before the baseline is taken; otherwise it would be
  // counted in and could hide a thread left over later.
  const auto first = fap->Scroller();
  fap->close();
  ASSERT_TRUE(first->WaitFinished(std::chrono::milliseconds(2000)));
  DeliverPosted();
  const int threadsBefore = testing::BaselineThreadCount();
  // From here on the steps are held back: the one that comes waits for the
  // UI thread when the box is destroyed, and destruction must not wait on it.
  bool stepHeld = false;
  // Returning false makes the filter swallow the step, so the memo never handles it. The flag
  // tells the test that the worker has got as far as queuing one.
  StepWatch hold(fap->Gen(), [&] {
    stepHeld = true;
    return false;
  });
  fap->show();
  // The temporary shared pointer ends with this statement, leaving the test no share in the
  // scroller's life.
  std::weak_ptr<MoveTimer> scroller = fap->Scroller();
  ASSERT_TRUE(PumpUntil([&] { return stepHeld; }));
  fap.reset();
  EXPECT_TRUE(PumpUntil([&] { return scroller.expired(); }));
  EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threadsBefore; }));
}

TEST(TFap, QuittingWhileOpenStopsTheScroller) {
  TFap fap;
  fap.show();
  const auto scroller = fap.Scroller();
  // Raises the signal by name without ending the application, so later tests can still run. With a
  // direct call, directly connected slots have run by the time it returns.
  ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
  EXPECT_TRUE(scroller->Terminated());
  EXPECT_TRUE(scroller->WaitFinished(std::chrono::milliseconds(2000)));
  fap.close();
}

TEST(TFap, ContactHandsTheSameTargetEachTimeAndStaysOpen) {
  UrlRecorder recorder;
  const QUrl target(QString::fromStdString(DecodeText(CreditKey, ContactTarget)));
  // Set before any click, so that addresses of this scheme reach the recorder and no outside
  // program is started.
  QDesktopServices::setUrlHandler(target.scheme(), &recorder, "Open");
  TFap fap;
  fap.show();
  for (int i = 0; i < 3; ++i) {
    fap.SpeedButton2()->click();
  }
  // Done before the assertions: a failed ASSERT leaves the function, and Qt would keep a handler
  // whose recorder is gone.
  QDesktopServices::unsetUrlHandler(target.scheme());
  ASSERT_EQ(recorder.urls.size(), 3);
  for (const QUrl& url : recorder.urls) {
    EXPECT_EQ(url, target);
  }
  EXPECT_TRUE(fap.isVisible());
  EXPECT_NE(fap.Scroller(), nullptr);
  fap.close();
}

TEST(TFap, RendersTheCreditsInYellowOnBlack) {
  TFap fap;
  fap.show();
  // Bring the first line well into the panel.
  fap.Gen()->move(0, 10);
  const QImage shot = fap.grab().toImage();
  // The picture is saved only when the variable names a file; the checks do not depend on it.
  if (const char* path = std::getenv("KALIVUE_ABOUT_SHOT")) {
    shot.save(QString::fromLocal8Bit(path));
  }
  fap.close();
  int yellow = 0;
  // The panel starts at row 19 of the box and the memo 10 below that, so rows 29 to 48 take in the
  // first line of 16-pixel text. Columns 18 to 306 are the panel's width.
  for (int y = 19 + 10; y < 19 + 10 + 20; ++y) {
    for (int x = 18; x < 18 + 289; ++x) {
      const QColor c = shot.pixelColor(x, y);
      // Loose bounds, since smoothed letter edges blend yellow with the black behind them.
      if (c.red() > 200 && c.green() > 200 && c.blue() < 80) {
        ++yellow;
      }
    }
  }
  EXPECT_GT(yellow, 30);
  // Row 179 is the panel's last one (19 + 161 - 1), and column 20 is two pixels in from its left
  // edge.
  EXPECT_EQ(shot.pixelColor(20, 19 + 160), QColor(Qt::black));
}

}  // namespace
}  // namespace kalivue

#include "TFapTest.moc"
