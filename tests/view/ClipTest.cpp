// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ClipFixtures.h"
#include "EventLoop.h"
#include "view/ClipContent.h"
#include "view/ClipPlayback.h"

namespace kalivue {
namespace {

using test::CentreOf;
using test::Clips;
using test::Hue;
using test::HueOf;
using test::PumpUntil;

// Plays small generated clips through ClipPlayback and ClipContent and checks their frames,
// signals, sound and release. Open yields the player with its first frame, an error text and a
// sound flag; Content passes these, with an optional poster, to a shared ClipContent, and Watched
// records the signals that content sends. The playing tests create the Watched before calling
// Play, then wait in PumpUntil for what it recorded. Players are freed off the UI thread, so the
// fixture waits for them after each test.
ClipPlayback::Opened Open(const std::string& path, QSize size, ClipSettings settings = {}) {
  // No sound card in a test: nothing must reach one. Every frame is shown,
  // late rather than dropped, on a loaded machine.
  if (settings.extra.empty()) settings.extra = {{"ao", "null"}};
  // Appended after the default above: done first, it would leave `extra` never empty, and the null
  // output would not be set. A caller with options of its own gets this one too, but must name its
  // own `ao`.
  settings.extra.emplace_back("framedrop", "no");
  return ClipPlayback::Open(ClipSource{path}, size, settings);
}

// Takes `opened` by value because the player is moved out of it. A caller holding a named Opened
// has to move it in, and read what it needs from it first.
std::shared_ptr<ClipContent> Content(ClipPlayback::Opened opened, QImage poster = {}) {
  return std::make_shared<ClipContent>(std::shared_ptr<ClipPlayback>(std::move(opened.playback)), opened.first,
                                       std::move(poster), opened.sound);
}

// What a content showed, in order, a colour shown again only after another.
struct Watched {
  // Starting from the frame already there keeps it out of `hues`: red at first, then red, green,
  // green, blue gives {Green, Blue}. The connections keep this object's address, so it must not be
  // moved or copied while the content can still signal.
  explicit Watched(ClipContent& content) : shown(CentreOf(content.Frame())) {
    QObject::connect(&content, &MovingContent::FrameChanged, [this, &content] {
      ++frames;
      const Hue hue = CentreOf(content.Frame());
      if (hue != shown) hues.push_back(hue);
      shown = hue;
    });
    QObject::connect(&content, &MovingContent::ContentEnded, [this] { ++ends; });
  }
  Hue shown;
  // Counts each FrameChanged, also when the hue stays the same.
  int frames = 0;
  std::vector<Hue> hues;  // after the first shown
  int ends = 0;
};

// Whether `shown` went through `colours` in order, ending on the last: on a
// loaded machine the UI thread may take only the newest of a few frames.
bool InOrder(const std::vector<Hue>& shown, const std::vector<Hue>& colours) {
  // Index of the first colour that may still match. With {Green, Blue} expected, a lone Blue skips
  // Green and passes, while Blue then Green fails, nothing being left for Green.
  size_t at = 0;
  for (Hue hue : shown) {
    while (at < colours.size() && colours[at] != hue) ++at;
    if (at == colours.size()) return false;
    // A matched colour is used up, so one that comes back needs its own place in `colours`.
    ++at;
  }
  // The emptiness test comes first: back() needs an element, and a clip that showed nothing new
  // must not pass.
  return !shown.empty() && shown.back() == colours.back();
}

class ClipTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Every mpv is freed, off the UI thread, soon after its owner goes.
    EXPECT_TRUE(ClipPlayback::WaitAllFreed(std::chrono::seconds(10)));
  }
  // A new one for each test, so clips are generated again each time. It is destroyed after
  // TearDown, once the players reading its files are gone.
  Clips clips_;
};

TEST_F(ClipTest, FirstFrameComesAtTheExactSizeInItsColourForEachContainer) {
  struct Case {
    std::string path;
    QSize size;
    Hue hue;
  };
  // 321 x 241 is one more than twice the clip's 160 x 120 each way, so a size rounded to even
  // numbers or to a whole scale fails. The others cover scaling down and the clip's own size.
  const Case cases[] = {{clips_.Colours(), QSize(321, 241), Hue::Red},
                        {clips_.Vp9(), QSize(64, 48), Hue::Blue},
                        {clips_.Mjpeg(), QSize(160, 120), Hue::Green}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ClipPlayback::Opened opened = Open(c.path, c.size);
    ASSERT_TRUE(opened.playback);
    EXPECT_TRUE(opened.error.isEmpty());
    EXPECT_EQ(opened.first.size(), c.size);
    EXPECT_EQ(opened.first.format(), QImage::Format_RGB32);
    EXPECT_EQ(CentreOf(opened.first), c.hue);
    EXPECT_EQ(qAlpha(opened.first.pixel(0, 0)), 255);
  }
}

TEST_F(ClipTest, MotionPhotosClipPlaysFromWithinItsJpeg) {
  QImage still(32, 24, QImage::Format_RGB32);
  still.fill(Qt::white);
  const std::string path = clips_.Path("motion.jpg");
  ASSERT_TRUE(still.save(QString::fromStdString(path), "JPEG"));
  // Taken before the clip is appended: the still's size is where the clip will begin.
  const std::uint64_t offset = std::filesystem::file_size(path);
  {
    // The inner block closes both streams, so that the size read after it counts every byte
    // written.
    std::ifstream clip(clips_.Colours(), std::ios::binary);
    std::ofstream(path, std::ios::binary | std::ios::app) << clip.rdbuf();
  }
  const std::uint64_t length = std::filesystem::file_size(path) - offset;
  const ClipPlayback::Opened opened =
      ClipPlayback::Open(ClipSource{path, offset, length}, QSize(160, 120), {{}, false, 0, {{"ao", "null"}}});
  ASSERT_TRUE(opened.playback);
  EXPECT_EQ(CentreOf(opened.first), Hue::Red);
}

TEST_F(ClipTest, PortraitClipComesOutUpright) {
  // The stored 160 x 120 turned a quarter fills 120 x 160 exactly. Left unturned it would fit as
  // 120 x 90, with 35 black rows above and below, and rows 5 and 154 would not show a colour.
  const ClipPlayback::Opened opened = Open(clips_.Portrait(), QSize(120, 160));
  ASSERT_TRUE(opened.playback);
  // Filled edge to edge (no bars of a landscape frame), blue above red.
  EXPECT_EQ(HueOf(opened.first.pixel(60, 5)), Hue::Blue);
  EXPECT_EQ(HueOf(opened.first.pixel(60, 154)), Hue::Red);
  // Two pixels in from either side. An unturned frame would have red on the left here and blue on
  // the right, the reverse of what is expected.
  EXPECT_EQ(HueOf(opened.first.pixel(2, 40)), Hue::Blue);
  EXPECT_EQ(HueOf(opened.first.pixel(117, 120)), Hue::Red);
}

TEST_F(ClipTest, WhatGivesNoFrameGivesNullAndAFrenchMessage) {
  struct Case {
    std::string path;
    QString message;
  };
  // The first has bytes but no frame, the second names a file never made, and the third opens but
  // has only sound, hence its other message. Each message gives the file's name without its
  // directory.
  const Case cases[] = {{clips_.Cut(), "Impossible de lire la vidéo cut.mp4"},
                        {clips_.Path("missing.mp4"), "Impossible de lire la vidéo missing.mp4"},
                        {clips_.AudioOnly(), "La vidéo tone.m4a n'a pas d'image"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ClipPlayback::Opened opened = Open(c.path, QSize(160, 120));
    EXPECT_FALSE(opened.playback);
    EXPECT_TRUE(opened.first.isNull());
    EXPECT_EQ(opened.error, c.message);
  }
}

TEST_F(ClipTest, CancelledOpenGivesUpAtOnceWithoutMessage) {
  // Set before the call, on a clip that otherwise opens, so only the cancelling can explain the
  // missing player. The empty error tells this from a failure.
  std::atomic<bool> cancel = true;
  const ClipPlayback::Opened opened =
      ClipPlayback::Open(ClipSource{clips_.Colours()}, QSize(160, 120), {{}, false, 0, {{"ao", "null"}}}, &cancel);
  EXPECT_FALSE(opened.playback);
  EXPECT_TRUE(opened.error.isEmpty());
}

TEST_F(ClipTest, PlaysItsColoursInTurnThenRestsOnItsLastFrameAndSaysSoOnce) {
  auto content = Content(Open(clips_.Colours(), QSize(160, 120)));
  Watched watched(*content);
  EXPECT_EQ(CentreOf(content->Frame()), Hue::Red);
  content->Play();
  ASSERT_TRUE(PumpUntil([&] { return watched.ends > 0; }));
  EXPECT_TRUE(content->Ended());
  EXPECT_FALSE(content->Playing());
  EXPECT_TRUE(InOrder(watched.hues, {Hue::Green, Hue::Blue}));
  EXPECT_EQ(CentreOf(content->Frame()), Hue::Blue);
  EXPECT_EQ(watched.ends, 1);

  // Played again, from the start.
  content->Play();
  // `hues` still holds the first play, so the list expected covers both; Red appears in it as the
  // second play's start.
  ASSERT_TRUE(PumpUntil([&] { return watched.ends == 2; }));
  EXPECT_TRUE(InOrder(watched.hues, {Hue::Green, Hue::Blue, Hue::Red, Hue::Green, Hue::Blue}));
}

TEST_F(ClipTest, PosterShowsBeforeAndAfterThePlay) {
  QImage poster(160, 120, QImage::Format_RGB32);
  // Yellow is in none of the clip's frames, so it can only be the poster. As the poster is the
  // frame Watched starts from, the clip's own red now counts as a change.
  poster.fill(Qt::yellow);
  auto content = Content(Open(clips_.Colours(), QSize(160, 120)), poster);
  Watched watched(*content);
  EXPECT_EQ(CentreOf(content->Frame()), Hue::Yellow);
  content->Play();
  ASSERT_TRUE(PumpUntil([&] { return watched.ends > 0; }));
  EXPECT_TRUE(InOrder(watched.hues, {Hue::Red, Hue::Green, Hue::Blue, Hue::Yellow}));
}

TEST_F(ClipTest, LoopingClipComesBackToItsStartWithoutEnding) {
  auto content = Content(Open(clips_.Colours(), QSize(160, 120), {{}, true, 0, {{"ao", "null"}}}));
  Watched watched(*content);
  content->Play();
  // Red again after blue: back at its start.
  ASSERT_TRUE(PumpUntil([&] {
    // Without a blue yet, `blue` is the end, the second search has nothing to look through, and
    // the wait goes on.
    const auto blue = std::find(watched.hues.begin(), watched.hues.end(), Hue::Blue);
    return std::find(blue, watched.hues.end(), Hue::Red) != watched.hues.end();
  }));
  EXPECT_EQ(watched.ends, 0);
  EXPECT_FALSE(content->Ended());
}

TEST_F(ClipTest, LengthCapEndsALongClipAndALoopingOne) {
  for (const bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    auto content = Content(Open(clips_.Long(), QSize(160, 120), {{}, loop, 0, {{"ao", "null"}}}));
    // The looping clip sends no end by itself, so in that round only this cap can finish the wait.
    content->SetLength(1);
    Watched watched(*content);
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    content->Play();
    ASSERT_TRUE(PumpUntil([&] { return watched.ends > 0; }));
    // Long before the clip's own six seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

TEST_F(ClipTest, PauseHoldsTheFrameAndPlayGoesOn) {
  auto content = Content(Open(clips_.Colours(), QSize(160, 120)));
  Watched watched(*content);
  content->Play();
  ASSERT_TRUE(PumpUntil([&] { return !watched.hues.empty(); }));
  content->Pause();
  const Hue held = CentreOf(content->Frame());
  // Played on afterwards, it shows what comes after the held colour, and
  // nothing changed meanwhile.
  const std::vector<Hue> before = watched.hues;
  content->Play();
  ASSERT_TRUE(PumpUntil([&] { return watched.ends > 0; }));
  EXPECT_EQ(watched.hues.back(), Hue::Blue);
  // The last hue signalled before the pause is the one Frame() still gave after it.
  EXPECT_EQ(before.back(), held);
  EXPECT_EQ(watched.ends, 1);
}

TEST_F(ClipTest, DestroyedWhilePlayingGoesAtOnce) {
  auto content = Content(Open(clips_.Long(), QSize(640, 480)));
  Watched watched(*content);
  content->Play();
  // The clip is yellow throughout and adds nothing to `hues`, so frames are counted to know that
  // it is really playing.
  ASSERT_TRUE(PumpUntil([&] { return watched.frames > 2; }));
  const auto start = std::chrono::steady_clock::now();
  // The only owner lets go here; `watched` merely refers to the content.
  content.reset();
  // mpv is freed on the clip's own thread: nothing here waits for it. The
  // bound only tells a wait from none on a loaded machine; the time itself
  // is the benchmarks' business.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // TearDown waits for mpv to be freed.
}

// Whether a 16-bit PCM WAV file holds a sample far from silence.
bool Sounds(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Samples start after the usual 44-byte header; `i + 1` keeps a lone last byte from being read
  // as half a sample.
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    // Low byte first. Through unsigned char, a byte above 0x7f does not spread its sign over the
    // other: 0x18, 0xfc makes 0xfc18, which is -1000 and just within the quiet range.
    const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (sample > 1000 || sample < -1000) return true;
  }
  // A missing file or a bare header counts as silent too.
  return false;
}

TEST_F(ClipTest, SoundPlaysUnlessMuted) {
  for (const bool muted : {false, true}) {
    SCOPED_TRACE(muted);
    // A file for each round, so the muted one cannot find the other's sound.
    const std::string wav = clips_.Path(muted ? "muted.wav" : "sound.wav");
    ClipSettings settings{muted, false, 0, {{"ao", "pcm"}, {"ao-pcm-file", wav}}};
    ClipPlayback::Opened opened = Open(clips_.Colours(), QSize(160, 120), settings);
    EXPECT_EQ(opened.sound, !muted);
    auto content = Content(std::move(opened));
    EXPECT_EQ(content->Sounding(), !muted);
    Watched watched(*content);
    content->Play();
    ASSERT_TRUE(PumpUntil([&] { return watched.ends > 0; }));
    content.reset();
    // mpv writes the file, so it is read only once the player is gone.
    ASSERT_TRUE(ClipPlayback::WaitAllFreed(std::chrono::seconds(10)));
    EXPECT_EQ(Sounds(wav), !muted);
  }
}

TEST_F(ClipTest, WithoutAnAudioDeviceItPlaysSilently) {
  // Open keeps this output since `extra` is not empty. The device does not exist, yet the pictures
  // must run to their end.
  ClipSettings settings{false, false, 0, {{"ao", "alsa"}, {"audio-device", "alsa/kalivue-no-such-device"}}};
  auto content = Content(Open(clips_.Colours(), QSize(160, 120), settings));
  Watched watched(*content);
  content->Play();
  ASSERT_TRUE(PumpUntil([&] { return watched.ends > 0; }));
  EXPECT_TRUE(InOrder(watched.hues, {Hue::Green, Hue::Blue}));
}

TEST(ClipOptions, ParsesKeyValueListsAndDropsTheRest) {
  using Options = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(ParseClipOptions("ao=pcm,ao-pcm-file=/tmp/x.wav"), (Options{{"ao", "pcm"}, {"ao-pcm-file", "/tmp/x.wav"}}));
  // Dropped are an item without `=`, one without a key and an empty one; the value keeps any `=`
  // after the first.
  EXPECT_EQ(ParseClipOptions("novalue,=x,,a=b=c"), (Options{{"a", "b=c"}}));
  EXPECT_TRUE(ParseClipOptions("").empty());
}

}  // namespace
}  // namespace kalivue
