// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QBackingStore>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "EventLoop.h"
#include "SlidePageFixture.h"
#include "view/PageView.h"

namespace kalivue {
namespace {

using test::PagePicture;
using test::PumpUntil;
using test::SlidePageText;
using test::WriteFile;

constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kBlue = 0xff0000ff;
constexpr QRgb kGreen = 0xff00ff00;

class PageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    view_.SetScreen({QSize(200, 150), 1.0});
    view_.resize(200, 150);
    view_.show();
    QObject::connect(&view_, &PageView::PageShown, [this] { ++shown_; });
  }

  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

  // A 40 x 30 BMP: left half `left`, right half `right`.
  std::string Picture(const char* name, QRgb left, QRgb right) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(right);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 20; ++x) image.setPixel(x, y, left);
    const std::string path = Path(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
    return path;
  }

  // Writes a page placing `picture` 80 x 60 at (30, 20).
  std::string Page(const char* name, const std::string& picture, bool transition = false) {
    const std::string path = Path(name);
    WriteFile(path, SlidePageText(PagePicture{picture, 80, 60, 30, 20}, transition));
    return path;
  }

  // Has `picture` decoded and its result handed to the view, which is not
  // waiting for it and must leave the screen alone.
  void DeliverDecoded(const std::string& picture) {
    view_.Prefetch(picture, 80, 60);
    ASSERT_TRUE(PumpUntil([&] {
      return view_.Cache().Ready(DecodeKey{picture, QSize(80, 60), QSize(), {}}) != nullptr;
    }));
  }

  QImage Screen() { return view_.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  QTemporaryDir dir_;
  PageView view_;
  int shown_ = 0;
};

TEST_F(PageViewTest, DrawsThePictureAtThePagesPlaceAndSizeOnBlack) {
  const std::string page = Page("page.htm", Picture("a.bmp", kRed, kBlue));
  view_.Navigate(page);
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 1; }));
  const QImage screen = Screen();
  // The picture's corners, stretched to 80 x 60 at (30, 20).
  EXPECT_EQ(screen.pixel(31, 21), kRed);
  EXPECT_EQ(screen.pixel(31, 78), kRed);
  EXPECT_EQ(screen.pixel(108, 21), kBlue);
  EXPECT_EQ(screen.pixel(108, 78), kBlue);
  // The margins right around it, and the view's corners.
  for (QPoint p : {QPoint(29, 50), QPoint(110, 50), QPoint(70, 19), QPoint(70, 80), QPoint(0, 0), QPoint(199, 149)}) {
    EXPECT_EQ(screen.pixel(p), kBlack) << p.x() << "," << p.y();
  }
}

TEST_F(PageViewTest, APageWithoutPictureIsBlackAtOnce) {
  view_.Navigate(Page("a.htm", Picture("a.bmp", kRed, kRed)));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 1; }));
  const std::string black = Path("black.htm");
  WriteFile(black, SlidePageText(std::nullopt, true));
  view_.Navigate(black);
  EXPECT_EQ(shown_, 2);
  const QImage screen = Screen();
  EXPECT_EQ(screen.pixel(70, 50), kBlack);
  EXPECT_FALSE(view_.InTransition());
}

TEST_F(PageViewTest, APictureThatDoesNotDecodeIsBlack) {
  const std::string broken = Path("broken.jpg");
  WriteFile(broken, "not a picture at all");
  view_.Navigate(Page("page.htm", broken));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 1; }));
  EXPECT_EQ(Screen().pixel(70, 50), kBlack);
}

TEST_F(PageViewTest, AnUnreadablePageRaisesTheSystemsText) {
  try {
    view_.Navigate(Path("missing.htm"));
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No such file or directory");
  }
  try {
    view_.Navigate(dir_.path().toStdString());
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Is a directory");
  }
}

TEST_F(PageViewTest, ATransitionPassesThroughIntermediateFrames) {
  qint64 now = 0;
  view_.Transitions().SetClock([&now] { return now; });
  view_.Transitions().SetKind(6);  // wipe right
  view_.Navigate(Page("a.htm", Picture("a.bmp", kRed, kRed)));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 1; }));
  EXPECT_FALSE(view_.InTransition());  // no line E: at once

  view_.Navigate(Page("b.htm", Picture("b.bmp", kBlue, kBlue), true));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 2; }));
  EXPECT_TRUE(view_.InTransition());
  EXPECT_EQ(view_.Transitions().LastKind(), 6);
  EXPECT_EQ(Screen().pixel(40, 50), kRed);
  now = 1000;  // half way: the left half of the view is new
  ASSERT_TRUE(PumpUntil([&] { return Screen().pixel(40, 50) == kBlue; }));
  QImage screen = Screen();
  EXPECT_EQ(screen.pixel(105, 50), kRed);
  EXPECT_EQ(screen.pixel(10, 50), kBlack);
  now = 2000;
  ASSERT_TRUE(PumpUntil([&] { return !view_.InTransition(); }));
  screen = Screen();
  EXPECT_EQ(screen.pixel(40, 50), kBlue);
  EXPECT_EQ(screen.pixel(105, 50), kBlue);
}

// The page's Duration is the transition's length: at the same moment a
// one-second wipe has ended and a three-second one is a third of the way.
TEST_F(PageViewTest, ATransitionLastsAsLongAsItsPageSays) {
  qint64 now = 0;
  view_.Transitions().SetClock([&now] { return now; });
  view_.Transitions().SetKind(6);  // wipe right
  view_.Navigate(Page("a.htm", Picture("a.bmp", kRed, kRed)));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 1; }));
  const auto pageLasting = [this](const char* name, const std::string& picture, int seconds) {
    std::string text = SlidePageText(PagePicture{picture, 80, 60, 30, 20}, true);
    const std::string from = "revealTrans(Duration=2,";
    text.replace(text.find(from), from.size(), "revealTrans(Duration=" + std::to_string(seconds) + ",");
    WriteFile(Path(name), text);
    return Path(name);
  };
  view_.Navigate(pageLasting("b.htm", Picture("b.bmp", kBlue, kBlue), 1));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 2; }));
  EXPECT_EQ(view_.Transitions().DurationMs(), 1000);
  now = 500;  // half way: the left half of the view is new
  ASSERT_TRUE(PumpUntil([&] { return Screen().pixel(60, 50) == kBlue; }));
  EXPECT_EQ(Screen().pixel(105, 50), kRed);
  now = 1000;
  ASSERT_TRUE(PumpUntil([&] { return !view_.InTransition(); }));

  now = 0;
  view_.Navigate(pageLasting("c.htm", Picture("c.bmp", kGreen, kGreen), 3));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 3; }));
  EXPECT_EQ(view_.Transitions().DurationMs(), 3000);
  now = 1000;  // a third of the way
  ASSERT_TRUE(PumpUntil([&] { return Screen().pixel(60, 50) == kGreen; }));
  EXPECT_EQ(Screen().pixel(75, 50), kBlue);
  EXPECT_TRUE(view_.InTransition());
  now = 3000;
  ASSERT_TRUE(PumpUntil([&] { return !view_.InTransition(); }));
  EXPECT_EQ(Screen().pixel(105, 50), kGreen);
}

// Keeps the region of every paint the view receives.
class PaintRegions : public QObject {
 public:
  explicit PaintRegions(QWidget& widget) { widget.installEventFilter(this); }
  std::vector<QRegion> regions;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
};

TEST_F(PageViewTest, TransitionFramesRepaintOnlyWhatTheRevealGained) {
  qint64 now = 0;
  view_.Transitions().SetClock([&now] { return now; });
  view_.Transitions().SetKind(6);  // wipe right
  PaintRegions paints(view_);
  view_.Navigate(Page("a.htm", Picture("a.bmp", kRed, kRed)));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 1; }));
  view_.repaint();  // whatever was still to paint, painted now
  test::DeliverPosted();
  paints.regions.clear();
  view_.Navigate(Page("b.htm", Picture("b.bmp", kBlue, kBlue), true));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 2; }));
  ASSERT_TRUE(paints.regions.empty());  // its first frame is what the screen shows

  // What the window holds: the paints land in its backing store.
  const auto onScreen = [this](int x, int y) {
    const auto* image = dynamic_cast<const QImage*>(view_.backingStore()->paintDevice());
    return image != nullptr ? image->pixel(x, y) | 0xff000000 : 0;
  };
  now = 500;  // the first quarter of the width
  ASSERT_TRUE(PumpUntil([&] { return !paints.regions.empty(); }));
  EXPECT_EQ(paints.regions.back().boundingRect(), QRect(0, 0, 50, 150));
  EXPECT_EQ(onScreen(40, 50), kBlue);
  EXPECT_EQ(onScreen(60, 50), kRed);
  now = 1000;  // the second quarter
  ASSERT_TRUE(PumpUntil([&] { return paints.regions.size() == 2; }));
  EXPECT_EQ(paints.regions.back().boundingRect(), QRect(50, 0, 50, 150));
  EXPECT_EQ(onScreen(40, 50), kBlue);
  EXPECT_EQ(onScreen(60, 50), kBlue);
  EXPECT_EQ(onScreen(105, 50), kRed);
  now = 2000;  // the rest, once, as the still view
  ASSERT_TRUE(PumpUntil([&] { return !view_.InTransition() && paints.regions.size() == 3; }));
  EXPECT_EQ(paints.regions.back().boundingRect(), QRect(100, 0, 100, 150));
  EXPECT_EQ(Screen().pixel(150, 50), kBlack);
  EXPECT_EQ(Screen().pixel(105, 50), kBlue);
}

TEST_F(PageViewTest, ANewPageMidTransitionStartsFromWhatIsOnScreen) {
  qint64 now = 0;
  view_.Transitions().SetClock([&now] { return now; });
  view_.Transitions().SetKind(6);
  view_.Navigate(Page("a.htm", Picture("a.bmp", kRed, kRed)));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 1; }));
  view_.Navigate(Page("b.htm", Picture("b.bmp", kBlue, kBlue), true));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 2; }));
  now = 1000;  // red on the right, blue on the left
  view_.Navigate(Page("c.htm", Picture("c.bmp", kGreen, kGreen), true));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 3; }));
  now = 1000;  // the new transition's clock: half way again
  ASSERT_TRUE(PumpUntil([&] { return Screen().pixel(40, 50) == kGreen; }));
  EXPECT_EQ(Screen().pixel(105, 50), kRed);  // the old frame was the mid-way one
  now = 0;
  ASSERT_TRUE(PumpUntil([&] { return Screen().pixel(40, 50) == kBlue; }));
}

// A page whose page-enter line is `line`, with `caption` when not empty.
std::string PageText(const std::string& picture, const std::string& line, const std::string& caption = {}) {
  std::string text = SlidePageText(PagePicture{picture, 80, 60, 30, 20}, true);
  const std::string random = "<meta http-equiv=\"Page-Enter\" content=\"revealTrans(Duration=2,Transition=23)\">\r\n";
  text.replace(text.find(random), random.size(), line);
  if (!caption.empty()) text.insert(text.rfind("</div>\r\n</body>"), "<div id=\"Legende\">" + caption + "</div>\r\n");
  return text;
}

const std::string kBlendLine = "<meta http-equiv=\"Page-Enter\" content=\"blendTrans(Duration=2)\">\r\n";

bool Near(QRgb pixel, int red, int green, int blue) {
  return std::abs(qRed(pixel) - red) <= 3 && std::abs(qGreen(pixel) - green) <= 3 && std::abs(qBlue(pixel) - blue) <= 3;
}

TEST_F(PageViewTest, TheFadeBlendsTheTwoPicturesHalfWay) {
  qint64 now = 0;
  view_.Transitions().SetClock([&now] { return now; });
  view_.Navigate(Page("a.htm", Picture("a.bmp", kRed, kRed)));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 1; }));
  const std::string page = Path("b.htm");
  WriteFile(page, PageText(Picture("b.bmp", kBlue, kBlue), kBlendLine));
  view_.Navigate(page);
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 2; }));
  EXPECT_EQ(view_.Transitions().LastKind(), kFadeKind);
  now = 1000;
  ASSERT_TRUE(PumpUntil([&] { return Near(Screen().pixel(70, 50), 128, 0, 127); }))
      << std::hex << Screen().pixel(70, 50);
  EXPECT_EQ(Screen().pixel(10, 50), kBlack);
  now = 2000;
  ASSERT_TRUE(PumpUntil([&] { return !view_.InTransition(); }));
  EXPECT_EQ(Screen().pixel(70, 50), kBlue);

  // One reveal named by the page is the one played.
  WriteFile(page, PageText(Picture("c.bmp", kRed, kRed),
                           "<meta http-equiv=\"Page-Enter\" content=\"revealTrans(Duration=2,Transition=14)\">\r\n"));
  now = 0;
  view_.Navigate(page);
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 3; }));
  EXPECT_EQ(view_.Transitions().LastKind(), 14);
}

TEST_F(PageViewTest, BlurFillShowsThePictureDarkenedAroundIt) {
  const std::string red = Picture("a.bmp", kRed, kRed);
  view_.Navigate(Page("a.htm", red));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 1; }));
  EXPECT_EQ(Screen().pixel(10, 50), kBlack);
  EXPECT_EQ(Screen().pixel(190, 50), kBlack);

  view_.SetBlurFill(true);
  view_.Navigate(Page("b.htm", red));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 2; }));
  for (QPoint side : {QPoint(10, 50), QPoint(190, 50), QPoint(70, 5)}) {
    const QRgb pixel = Screen().pixel(side);
    // The picture's red, darkened well below the photo's own.
    EXPECT_GT(qRed(pixel), 60) << side.x() << "," << side.y();
    EXPECT_LT(qRed(pixel), 160) << side.x() << "," << side.y();
    EXPECT_LT(qGreen(pixel) + qBlue(pixel), 20) << side.x() << "," << side.y();
  }
  EXPECT_EQ(Screen().pixel(70, 50), kRed);
}

TEST_F(PageViewTest, TheCaptionShowsOnceTheTransitionHasEnded) {
  qint64 now = 0;
  view_.Transitions().SetClock([&now] { return now; });
  // What the window holds, not a grab, which paints the whole view anew.
  const auto onScreen = [this](int x, int y) {
    const auto* image = dynamic_cast<const QImage*>(view_.backingStore()->paintDevice());
    return image != nullptr ? image->pixel(x, y) | 0xff000000 : 0;
  };
  const auto captionPixels = [&] {
    int light = 0;
    for (int y = 100; y < 150; ++y)
      for (int x = 0; x < 100; ++x) light += qGray(onScreen(x, y)) > 128;
    return light;
  };
  // The fade ends on the whole view; the wipe from the left leaves a strip on
  // the right to paint with the caption, as a first slide's late frames do.
  const std::string wipe = "<meta http-equiv=\"Page-Enter\" content=\"revealTrans(Duration=2,Transition=6)\">\r\n";
  const std::string page = Path("a.htm");
  for (const auto& [line, colour] : {std::pair{kBlendLine, kBlue}, std::pair{wipe, kRed}}) {
    SCOPED_TRACE(line);
    WriteFile(page,
              PageText(Picture(colour == kRed ? "red.bmp" : "blue.bmp", colour, colour), line, "14 juillet 2023"));
    now = 0;
    const int shown = shown_;
    const QRgb before = onScreen(40, 50);
    view_.Navigate(page);
    ASSERT_TRUE(PumpUntil([&] { return shown_ == shown + 1; }));
    now = 1000;  // a frame half way
    ASSERT_TRUE(PumpUntil([&] { return onScreen(40, 50) != before && captionPixels() == 0; }));
    EXPECT_TRUE(view_.InTransition());
    now = 2000;
    ASSERT_TRUE(PumpUntil([&] { return !view_.InTransition() && captionPixels() > 10; }));
    EXPECT_EQ(onScreen(105, 50), colour);
  }
}

// A 200 x 150 PNG, red over noise that does not compress, in several IDAT
// chunks; `damage` makes the first chunk's data garbage (no row decodes) or
// cuts the file half way (the top rows decode).
enum class PngDamage { kGarbage, kCutHalfWay };
std::string DamagedPng(PngDamage damage) {
  QImage image(200, 150, QImage::Format_RGB32);
  std::uint32_t noise = 12345;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      noise = noise * 1103515245u + 12345u;
      image.setPixel(x, y, qRgb(255, static_cast<int>(noise >> 24), static_cast<int>((noise >> 16) & 0xff)));
    }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "PNG"));
  if (damage == PngDamage::kCutHalfWay) return png.left(png.size() / 2).toStdString();
  const qsizetype idat = png.indexOf("IDAT");
  EXPECT_GT(idat, 0);
  const auto* at = reinterpret_cast<const unsigned char*>(png.constData() + idat - 4);
  const qsizetype length = (at[0] << 24) | (at[1] << 16) | (at[2] << 8) | at[3];
  png.replace(idat + 4, length, QByteArray(length, '\xff'));
  return png.toStdString();
}

TEST_F(PageViewTest, APictureOfWhichNoPixelDecodesSaysSoOneDecodedInPartDoesNot) {
  std::vector<std::pair<QString, bool>> said;
  QObject::connect(&view_, &PageView::Undrawable,
                   [&](const QString& message, bool clip) { said.emplace_back(message, clip); });
  const std::string garbage = Path("garbage.png");
  WriteFile(garbage, DamagedPng(PngDamage::kGarbage));
  view_.Navigate(Page("a.htm", garbage));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 1; }));
  EXPECT_EQ(said, (std::vector<std::pair<QString, bool>>{{"Impossible de lire l'image garbage.png", false}}));
  EXPECT_EQ(Screen().pixel(70, 50), kBlack);

  const std::string cut = Path("cut.png");
  WriteFile(cut, DamagedPng(PngDamage::kCutHalfWay));
  view_.Navigate(Page("b.htm", cut));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 2; }));
  EXPECT_EQ(said.size(), 1u);
  EXPECT_GT(qRed(Screen().pixel(70, 22)), 200);  // its top rows
}

TEST_F(PageViewTest, ALaterPageReplacesOneStillLoading) {
  const std::string red = Picture("a.bmp", kRed, kRed);
  view_.Navigate(Page("a.htm", red));
  view_.Navigate(Page("b.htm", Picture("b.bmp", kBlue, kBlue)));
  ASSERT_TRUE(PumpUntil([&] { return !view_.IsLoading(); }));
  DeliverDecoded(red);
  EXPECT_EQ(shown_, 1);
  EXPECT_EQ(Screen().pixel(70, 50), kBlue);
}

TEST_F(PageViewTest, StopCancelsLoading) {
  const std::string red = Picture("a.bmp", kRed, kRed);
  view_.Navigate(Page("a.htm", red));
  view_.Stop();
  EXPECT_FALSE(view_.IsLoading());
  DeliverDecoded(red);
  EXPECT_EQ(shown_, 0);
  EXPECT_EQ(Screen().pixel(70, 50), kBlack);
}

TEST_F(PageViewTest, APrefetchedPictureShowsWithoutDecodingAgain) {
  const std::string a = Page("a.htm", Picture("a.bmp", kRed, kRed));
  const std::string bmp = Picture("b.bmp", kBlue, kBlue);
  const std::string b = Page("b.htm", bmp);
  view_.Navigate(a);
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 1; }));
  view_.Prefetch(bmp, 80, 60);
  ASSERT_TRUE(PumpUntil([&] { return view_.Cache().Ready(DecodeKey{bmp, QSize(80, 60), QSize(), {}}) != nullptr; }));
  const int decodes = view_.Cache().DecodesStarted();

  view_.Navigate(b);
  EXPECT_EQ(shown_, 2);  // shown within Navigate, no wait
  EXPECT_EQ(Screen().pixel(70, 50), kBlue);
  // Back and forth between the two: both stay decoded.
  view_.Navigate(a);
  EXPECT_EQ(shown_, 3);
  EXPECT_EQ(Screen().pixel(70, 50), kRed);
  view_.Navigate(b);
  EXPECT_EQ(shown_, 4);
  EXPECT_EQ(view_.Cache().DecodesStarted(), decodes);
}

// A 1 x 1 GIF whose two frames (red, then blue, 50 ms each) loop for ever.
std::string TwoFrameGif() {
  const unsigned char bytes[] = {
      'G',  'I',  'F',  '8', '9', 'a',  1,   0,   1,    0,   0x80, 0,   0,  // screen, 2-colour table
      0xff, 0,    0,    0,   0,   0xff,                                     // red, blue
      0x21, 0xff, 11,   'N', 'E', 'T',  'S', 'C', 'A',  'P', 'E',  '2', '.', '0', 3, 1, 0, 0, 0,  // loop for ever
      0x21, 0xf9, 4,    0,   5,   0,    0,   0,   0x2c, 0,   0,    0,   0,   1,   0, 1, 0, 0, 2,
      2,    0x44, 0x01, 0,  // red
      0x21, 0xf9, 4,    0,   5,   0,    0,   0,   0x2c, 0,   0,    0,   0,   1,   0, 1, 0, 0, 2,
      2,    0x4c, 0x01, 0,  // blue
      0x3b};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(PageViewTest, AnimatedPicturesPlayUntilTheirPageIsReplaced) {
  const std::string gif = Path("anim.gif");
  WriteFile(gif, TwoFrameGif());
  view_.Navigate(Page("a.htm", gif));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return Screen().pixel(70, 50) == kRed; }));
  ASSERT_TRUE(PumpUntil([&] { return Screen().pixel(70, 50) == kBlue; }));
  ASSERT_TRUE(PumpUntil([&] { return Screen().pixel(70, 50) == kRed; }));

  // A still picture where the frames were: one more frame would show on it.
  view_.Navigate(Page("b.htm", Picture("b.bmp", kGreen, kGreen)));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 2; }));
  ASSERT_EQ(Screen().pixel(70, 50), kGreen);
  // The next frame was due 50 ms after the last one; timers fire in the
  // order they fall due, so this one comes after it.
  bool frameDue = false;
  QTimer::singleShot(3 * 50, [&] { frameDue = true; });
  ASSERT_TRUE(PumpUntil([&] { return frameDue; }));
  EXPECT_EQ(Screen().pixel(70, 50), kGreen);
}

// A frame asleep: the animation stands on the frame it had, also on a page
// shown meanwhile, and goes on once the view moves again.
TEST_F(PageViewTest, AnAnimationHeldStillMakesNoFrameUntilReleased) {
  const std::string gif = Path("anim.gif");
  WriteFile(gif, TwoFrameGif());
  view_.Navigate(Page("a.htm", gif));
  ASSERT_TRUE(PumpUntil([&] { return Screen().pixel(70, 50) == kBlue; }));
  view_.HoldStill(true);
  // Looked at after every event, while four frames fall due.
  const auto standsBlueFor = [&](int frames) {
    bool over = false, moved = false;
    QTimer::singleShot(frames * 50, [&] { over = true; });
    PumpUntil([&] {
      moved = moved || Screen().pixel(70, 50) != kBlue;
      return over;
    });
    return over && !moved;
  };
  EXPECT_TRUE(standsBlueFor(4));
  view_.Navigate(Page("b.htm", Picture("b.bmp", kGreen, kGreen)));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 2; }));
  view_.Navigate(Path("a.htm"));  // back while asleep: still
  ASSERT_EQ(shown_, 3);
  EXPECT_TRUE(standsBlueFor(4));
  view_.HoldStill(false);
  EXPECT_TRUE(PumpUntil([&] { return Screen().pixel(70, 50) == kRed; }));
}

// The same two frames without the loop extension: played once.
std::string OnceGif() {
  std::string bytes = TwoFrameGif();
  const std::string loop = std::string("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  bytes.erase(bytes.find(loop), loop.size());
  return bytes;
}

TEST_F(PageViewTest, AnAnimationPlayedOutRestsOnItsLastFrameAndSaysSo) {
  int ends = 0;
  QObject::connect(&view_, &PageView::ContentEnded, [&] { ++ends; });
  const std::string gif = Path("once.gif");
  WriteFile(gif, OnceGif());
  view_.Navigate(Page("a.htm", gif));
  ASSERT_TRUE(PumpUntil([&] { return ends == 1; }));
  EXPECT_EQ(Screen().pixel(70, 50), kBlue);

  // Back on its page, it is still played out, and says so at once.
  view_.Navigate(Page("b.htm", Picture("b.bmp", kGreen, kGreen)));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 2; }));
  view_.Navigate(Path("a.htm"));
  EXPECT_EQ(shown_, 3);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(Screen().pixel(70, 50), kBlue);
}

TEST_F(PageViewTest, AnAnimationWhosePageComesBackGoesOnWhereItStopped) {
  const std::string gif = Path("anim.gif");
  WriteFile(gif, TwoFrameGif());
  const std::string animated = Page("a.htm", gif);
  const std::string still = Page("b.htm", Picture("b.bmp", kGreen, kGreen));
  view_.Navigate(animated);
  ASSERT_TRUE(PumpUntil([&] { return Screen().pixel(70, 50) == kBlue; }));
  view_.Navigate(still);
  ASSERT_TRUE(PumpUntil([&] { return Screen().pixel(70, 50) == kGreen; }));
  view_.Navigate(animated);
  EXPECT_EQ(shown_, 3);
  EXPECT_EQ(Screen().pixel(70, 50), kBlue);  // not its first frame again
}

// While a transition brings an animated picture in, what it has revealed
// plays the frames: not the frame it had when it was revealed.
TEST_F(PageViewTest, AnimationsPlayInWhatATransitionHasRevealed) {
  view_.Navigate(Page("a.htm", Picture("a.bmp", kGreen, kGreen)));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 1; }));
  // Half way through, held there.
  view_.Transitions().SetKind(0);
  view_.Transitions().SetClock([] { return qint64{1000}; });
  const std::string gif = Path("anim.gif");
  WriteFile(gif, TwoFrameGif());
  view_.Navigate(Page("b.htm", gif, true));
  ASSERT_TRUE(PumpUntil([&] { return shown_ == 2; }));
  ASSERT_TRUE(view_.InTransition());
  QPoint revealed(-1, -1);
  ASSERT_TRUE(PumpUntil([&] {
    const QImage screen = Screen();
    for (int y = 20; y < 80 && revealed.x() < 0; ++y)
      for (int x = 30; x < 110 && revealed.x() < 0; ++x)
        if (screen.pixel(x, y) == kRed || screen.pixel(x, y) == kBlue) revealed = QPoint(x, y);
    return revealed.x() >= 0;
  }));
  const QRgb first = Screen().pixel(revealed);
  EXPECT_TRUE(PumpUntil([&] { return Screen().pixel(revealed) != first; }));
  EXPECT_TRUE(PumpUntil([&] { return Screen().pixel(revealed) == first; }));
  EXPECT_TRUE(view_.InTransition());
}

class MenuWatcher : public QWidget {
 public:
  int menus = 0;
  int keys = 0;

 protected:
  void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

TEST(PageViewInput, OpensNoContextMenuAndLeavesKeysToTheScreen) {
  MenuWatcher screen;
  screen.resize(100, 100);
  auto* view = new PageView(&screen);
  view->resize(100, 100);
  screen.show();
  EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);

  QContextMenuEvent byMouse(QContextMenuEvent::Mouse, QPoint(10, 10), view->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(view, &byMouse);
  QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(10, 10), view->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(view, &byKey);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QApplication::sendEvent(view, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::RightButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(view, &release);
  EXPECT_EQ(screen.menus, 0);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

  QKeyEvent menuKey(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  QApplication::sendEvent(view, &menuKey);
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(view, &f1);
  EXPECT_EQ(screen.keys, 2);  // both went on to the screen
  EXPECT_EQ(screen.menus, 0);
}

// The nice values of this process's threads, from /proc.
std::vector<int> ThreadNiceValues() {
  std::vector<int> values;
  for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat("/proc/self/task/" + task + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // Fields after the command's closing parenthesis; the nice value is the 19th field.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 16) values.push_back(fields[16].toInt());
  }
  return values;
}

TEST_F(PageViewTest, APictureDecodedAheadYieldsToTheShow) {
  DeliverDecoded(Picture("b.bmp", kBlue, kBlue));  // decoded ahead, as the show's next picture
  const std::vector<int> nice = ThreadNiceValues();
  // The worker that decodes ahead (an ended view's may linger in /proc for a moment).
  EXPECT_GE(std::count(nice.begin(), nice.end(), 10), 1);
  EXPECT_EQ(nice.front(), 0);  // the UI thread
}

}  // namespace
}  // namespace kalivue
