// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/AnimatedPicture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "EventLoop.h"

namespace kalivue {
namespace {

using test::PumpUntil;

// Frames of one colour each, in turn, every one asking for `delayMs`; it
// notes whether a frame was ever made on the UI thread.
class ColourFrames final : public Animation {
 public:
  // `colours` must not be empty, as NextFrame takes the index modulo its size.
  ColourFrames(std::vector<QRgb> colours, int loops, int delayMs)
      : colours_(std::move(colours)), loops_(loops), delayMs_(delayMs) {}

  int LoopCount() const override { return loops_; }
  QImage NextFrame(int* delayMs, bool* wrapped) override {
    if (std::this_thread::get_id() == ui_) onUiThread = true;
    ++made;
    // The index starts at the frame already on show, so the first call gives the second colour.
    // With two colours, every second call comes back to index 0 and reports a wrap.
    index_ = (index_ + 1) % colours_.size();
    *wrapped = index_ == 0;
    *delayMs = delayMs_;
    return Frame(colours_[index_]);
  }

  static QImage Frame(QRgb colour) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    return image;
  }

  // Atomic because frames are made on another thread while the test reads these.
  std::atomic<bool> onUiThread = false;
  std::atomic<int> made = 0;

 private:
  std::vector<QRgb> colours_;
  int loops_;
  int delayMs_;
  size_t index_ = 0;
  // Taken from the constructing thread, so the object must be made on the UI thread for the check
  // to mean something.
  std::thread::id ui_ = std::this_thread::get_id();
};

constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kGreen = 0xff00ff00;
constexpr QRgb kBlue = 0xff0000ff;

struct Played {
  explicit Played(AnimatedPicture& picture) {
    // The lambdas hold `this` without a context object, so the picture must not signal after this
    // object is gone.
    QObject::connect(&picture, &MovingContent::FrameChanged,
                     [this, &picture] { colours.push_back(picture.Frame().pixel(0, 0)); });
    QObject::connect(&picture, &MovingContent::ContentEnded, [this] { ++ends; });
  }
  std::vector<QRgb> colours;
  int ends = 0;
};

// `first` should be the first of the colours in `frames`, since NextFrame goes on from there.
DecodedPicture Decoded(const std::shared_ptr<ColourFrames>& frames, QRgb first, int delayMs) {
  DecodedPicture picture;
  picture.image = ColourFrames::Frame(first);
  picture.delayMs = delayMs;
  picture.animation = frames;
  return picture;
}

TEST(AnimatedPicture, PlaysItsLoopsOffTheUiThreadThenRestsOnItsLastFrameAndSaysSo) {
  auto frames = std::make_shared<ColourFrames>(std::vector<QRgb>{kRed, kGreen}, 2, 20);
  AnimatedPicture picture(Decoded(frames, kRed, 20));
  Played played(picture);
  EXPECT_FALSE(picture.Ended());
  picture.Play();
  ASSERT_TRUE(PumpUntil([&] { return played.ends == 1; }));
  // Red (shown), green, red, green; the wrap that would begin a third round
  // ends it.
  EXPECT_EQ(played.colours, (std::vector<QRgb>{kGreen, kRed, kGreen}));
  EXPECT_EQ(picture.Frame().pixel(0, 0), kGreen);
  EXPECT_TRUE(picture.Ended());
  EXPECT_FALSE(frames->onUiThread);
}

TEST(AnimatedPicture, PlayedAgainGoesOnFromTheFrameWhereItWasPaused) {
  // Zero loops play without end, so no end is expected below.
  auto frames = std::make_shared<ColourFrames>(std::vector<QRgb>{kRed, kGreen, kBlue}, 0, 100);
  AnimatedPicture picture(Decoded(frames, kRed, 100));
  Played played(picture);
  picture.Play();
  // Two frames made and one shown means that green is up and blue has been made ahead.
  ASSERT_TRUE(PumpUntil([&] { return played.colours.size() == 1 && frames->made == 2; }));
  test::DeliverPosted();  // blue, made ahead, handed back
  picture.Pause();
  EXPECT_EQ(picture.Frame().pixel(0, 0), kGreen);
  // The frame made ahead while green showed is the next one shown.
  const size_t before = played.colours.size();
  // `before` was counted after the pause, so colours[before] is the first frame shown on resuming.
  picture.Play();
  ASSERT_TRUE(PumpUntil([&] { return played.colours.size() > before; }));
  EXPECT_EQ(played.colours[before], kBlue);
  EXPECT_EQ(played.ends, 0);
}

TEST(AnimatedPicture, FramesAskingTenMillisecondsOrLessShowForAHundred) {
  // 10 is the last delay replaced by 100 and 11 the first one kept.
  for (const auto& [asked, shown] : std::vector<std::pair<int, int>>{{0, 100}, {10, 100}, {11, 11}, {70, 70}}) {
    EXPECT_EQ(AnimatedPicture::ShownFor(asked), shown) << asked;
  }
}

}  // namespace
}  // namespace kalivue
