// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/SdlMediaPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QThread>

#include <SDL_mixer.h>

#include "AudioFixtures.h"
#include "EventLoop.h"
#include "music/Music.h"

namespace kalivue {
namespace {

namespace fs = std::filesystem;
using namespace kalivue::testing;

// Tone at half amplitude has an RMS of about 0.35, far above this, so a window that holds just a
// little of it still counts as loud.
constexpr double kLoud = 0.02;  // RMS of a 10 ms window that counts as sound

double Tone(double t, double frequency) { return 0.5 * std::sin(2 * std::numbers::pi * frequency * t); }

// A rising sweep: the frequency tells where in the track the sound comes from.
double Sweep(double t, double from, double perSecond) {
  // The phase is the integral of the frequency `from + perSecond * t`, hence the halved square.
  // With 300 and 1500, the sound 0.6 s into the track is at 300 + 900 = 1200 Hz.
  return 0.5 * std::sin(2 * std::numbers::pi * (from * t + perSecond * t * t / 2));
}

// The show state's music fields as the show screen's creation leaves them.
struct MusicFields {
  bool MusicOn = false;
  bool MusicAvailable = true;
};

// Each test plays into its own capture file through SDL's disk driver, in a
// temporary working folder.
class SdlMediaPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart, and the counter does so for
    // the tests within one process.
    static int counter = 0;
    folder_ =
        fs::temp_directory_path() / ("kalivue-music-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The full path is kept because tests change the working folder. Both variables must be set
    // before a player opens its audio, since SDL reads them at that moment.
    capturePath_ = (folder_ / "heard.raw").string();
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", capturePath_.c_str(), 1);
    previousFolder_ = fs::current_path();
    fs::current_path(folder_);
  }

  void TearDown() override {
    // The working folder is left before it is deleted, and the next test starts from the original
    // one.
    fs::current_path(previousFolder_);
    fs::remove_all(folder_);
  }

  // Call while the player's audio is open.
  DiskCapture Capture() {
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    // SDL_mixer returns how many times the device has been opened: 0 would mean that no player has
    // its audio open, and 2 that an earlier one was never closed.
    EXPECT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    // DiskCapture reads signed 16-bit samples, so another format would make its measurements
    // meaningless.
    EXPECT_EQ(format, AUDIO_S16LSB);
    return DiskCapture(capturePath_, rate, channels);
  }

  // Counts notifications, each checked to arrive on the UI thread, then
  // passes them on.
  std::function<void()> Counting(std::function<void()> next = {}) {
    // The function holds `this` and adds to the fixture's counters, so the player that calls it
    // must not outlive the test.
    return [this, next] {
      ++notifications_;
      // Counted instead of asserted on the spot; the tests check the total on their own thread at
      // the end.
      if (QThread::currentThread() != qApp->thread()) ++offThread_;
      if (next) next();
    };
  }

  fs::path folder_;
  fs::path previousFolder_;
  std::string capturePath_;
  int notifications_ = 0;
  int offThread_ = 0;
};

TEST_F(SdlMediaPlayerTest, AWavTrackLoopsAndQuittingSilencesIt) {
  // The silent half lasts 0.15 s, or 15 windows. That is more than the 5 quiet ones Onsets asks
  // for below, so a new pass of the loop counts as a new onset.
  WriteWav("loop.wav", 22050, 0.3, [](double t) { return t < 0.15 ? Tone(t, 440) : 0.0; });
  std::int64_t stopFrame = 0;
  // Optional because a capture can be made only once the audio is open, yet it must outlive the
  // block that destroys the player.
  std::optional<DiskCapture> capture;
  {
    MusicFields state;
    SdlMediaPlayer player;
    Music music(state.MusicOn, state.MusicAvailable, player);
    // Passing the end on to MPNotify is what makes the track loop; counting alone would leave it
    // silent after the first pass.
    player.OnNotify = Counting([&music] { music.MPNotify(); });
    music.SetUpMusic({"loop.wav"});
    EXPECT_EQ(player.AudioOutput(), SdlMediaPlayer::Output::Device);
    capture = Capture();
    // The track was opened by its path: another working folder changes nothing.
    fs::current_path(previousFolder_);
    // About five passes of the 0.3 s track fit in here, so the two notifications and three onsets
    // expected below leave room for late events.
    ASSERT_TRUE(RunEventsWhileHearing(*capture, 1.6));
    // Taken before the stop, so the margin added to it below has to cover the sound still queued.
    stopFrame = capture->FramesWritten();
    music.StopMusic();
    EXPECT_TRUE(state.MusicOn);
    ASSERT_TRUE(RunEventsWhileHearing(*capture, 0.5));
  }
  capture->Load();
  EXPECT_GE(notifications_, 2);
  EXPECT_EQ(offThread_, 0);
  const std::vector<bool> loud = capture->LoudWindows(kLoud);
  std::vector<int> onsets = Onsets(loud, 5);
  EXPECT_GE(onsets.size(), 3u) << "the track must be heard again after each end";
  // A stopped track stays silent (allowing for the buffers already queued).
  const std::int64_t quietFrom = stopFrame + capture->FramesFor(0.2);
  // Makes sure that at least 0.2 s remain to be measured, as silence over an empty range would
  // prove nothing.
  ASSERT_GT(capture->Frames(), quietFrom + capture->FramesFor(0.2));
  EXPECT_LT(capture->Rms(quietFrom, capture->Frames() - quietFrom), 0.005);
}

TEST_F(SdlMediaPlayerTest, PausingSilencesTheTrackAndResumingContinuesWhereItPaused) {
  WriteWav("sweep.wav", 22050, 1.6, [](double t) { return Sweep(t, 300, 1500); });
  std::int64_t pauseFrame = 0;
  std::int64_t resumeFrame = 0;
  std::optional<DiskCapture> capture;
  {
    MusicFields state;
    SdlMediaPlayer player;
    Music music(state.MusicOn, state.MusicAvailable, player);
    QAction item;
    item.setCheckable(true);
    music.SetAmbiancesonore1(&item);
    music.SetUpMusic({"sweep.wav"});
    capture = Capture();
    ASSERT_TRUE(RunEventsWhileHearing(*capture, 0.6));
    music.ToggleMusic();
    EXPECT_FALSE(state.MusicOn);
    EXPECT_FALSE(item.isChecked());
    EXPECT_EQ(player.CurrentState(), SdlMediaPlayer::State::Paused);
    // This frame and `resumeFrame` bracket the pause. Queued buffers shift the edges of the
    // silence in the file, so the two serve only to find its middle.
    pauseFrame = capture->FramesWritten();
    ASSERT_TRUE(RunEventsWhileHearing(*capture, 0.5));
    resumeFrame = capture->FramesWritten();
    music.ToggleMusic();
    EXPECT_TRUE(state.MusicOn);
    EXPECT_TRUE(item.isChecked());
    ASSERT_TRUE(RunEventsWhileHearing(*capture, 0.3));
    music.StopMusic();
  }
  capture->Load();
  const std::vector<bool> loud = capture->LoudWindows(kLoud);
  const auto window = static_cast<int>(capture->WindowFrames());
  // Starts from the window midway between pause and resume, then widens in both directions while
  // the windows stay quiet, which gives the real edges of the gap.
  int gapStart = static_cast<int>((pauseFrame + resumeFrame) / 2 / window);
  ASSERT_LT(gapStart, static_cast<int>(loud.size()));
  ASSERT_FALSE(loud[static_cast<std::size_t>(gapStart)]) << "a paused track is silent";
  int gapEnd = gapStart;
  while (gapStart > 0 && !loud[static_cast<std::size_t>(gapStart - 1)]) --gapStart;
  while (gapEnd + 1 < static_cast<int>(loud.size()) && !loud[static_cast<std::size_t>(gapEnd + 1)]) ++gapEnd;
  // Half a second is 50 windows; asking for 20 allows for the buffers that blur both edges.
  EXPECT_GE(gapEnd - gapStart + 1, 20) << "the pause lasted half a second";

  const std::int64_t span = capture->FramesFor(0.04);
  // Both measurements keep one window away from the gap, since a window at its edge may be partly
  // silent and would falsify the count of zero crossings.
  const double before = capture->Frequency(std::int64_t{gapStart} * window - span - window, span);
  const double after = capture->Frequency(std::int64_t{gapEnd + 1} * window + window, span);
  // The sweep reaches 900 Hz after (900 - 300) / 1500 = 0.4 s. The 150 Hz allowed below stand for
  // 0.1 s of track, while a restart would be heard near 350 Hz.
  EXPECT_GT(before, 900) << "paused well into the track";
  EXPECT_NEAR(after, before, 150) << "resumed at " << after << " Hz, paused at " << before << " Hz";
}

TEST_F(SdlMediaPlayerTest, APauseAsTheTrackEndsLeavesItAtItsEndAndResumingStartsOver) {
  WriteWav("short.wav", 22050, 0.3, [](double t) { return Sweep(t, 300, 2000); });
  SdlMediaPlayer player;
  player.OnNotify = Counting();
  player.SetFileName("short.wav");
  player.Open();
  // Capture needs the audio open, so it comes after Open; taken before Play, it lets the waits
  // count the whole play.
  DiskCapture capture = Capture();
  player.Play();
  // The end comes while the UI thread is busy; the pause is handled first,
  // then the end's notification, already posted, must come to nothing.
  ASSERT_TRUE(WaitWhileHearing(capture, 0.7));
  player.Pause();
  // Runs what was posted during the wait, so a notification that the pause failed to cancel would
  // be counted here.
  test::DeliverPosted();
  EXPECT_EQ(notifications_, 0);
  EXPECT_EQ(player.CurrentState(), SdlMediaPlayer::State::Paused);

  const std::int64_t resumeFrame = capture.FramesWritten();
  player.Play();
  EXPECT_TRUE(test::PumpUntil([&] { return notifications_ == 1; })) << "the restarted play runs to its end";
  ASSERT_TRUE(RunEventsWhileHearing(capture, 0.1));
  EXPECT_EQ(offThread_, 0);
  EXPECT_EQ(player.CurrentState(), SdlMediaPlayer::State::Ended);
  capture.Load();
  const std::vector<int> onsets = Onsets(capture.LoudWindows(kLoud), 5);
  const auto window = capture.WindowFrames();
  // The search begins one window early because the window that holds `resumeFrame` usually starts
  // a little before it.
  auto next = std::find_if(onsets.begin(), onsets.end(), [&](int at) { return at * window >= resumeFrame - window; });
  ASSERT_NE(next, onsets.end());
  // Some 25 ms into the sweep the frequency is about 300 + 2000 * 0.025 = 350 Hz, within the
  // range; near the track's end it would be close to 900 Hz.
  EXPECT_NEAR(capture.Frequency(*next * window + window, capture.FramesFor(0.03)), 330, 120)
      << "resumed from the beginning";
}

TEST_F(SdlMediaPlayerTest, OnlyAPlayThatRunsToItsEndNotifies) {
  // Long enough that the stop below comes well before the end even when the
  // test's thread is late by a few of the device's 93 ms buffers.
  WriteWav("tone.wav", 22050, 1.2, [](double t) { return Tone(t, 440); });
  SdlMediaPlayer player;
  player.OnNotify = Counting();
  player.SetFileName("tone.wav");
  player.Open();
  DiskCapture capture = Capture();
  player.Play();
  ASSERT_TRUE(RunEventsWhileHearing(capture, 0.1));
  // Rewinding a playing track also stops it, so another Play is needed, and the abandoned play
  // must not notify.
  player.Rewind();
  EXPECT_EQ(player.CurrentState(), SdlMediaPlayer::State::Stopped);
  player.Play();
  ASSERT_TRUE(RunEventsWhileHearing(capture, 0.1));
  player.Pause();
  ASSERT_TRUE(RunEventsWhileHearing(capture, 0.1));
  player.Pause();  // on a paused track: resumes
  EXPECT_EQ(player.CurrentState(), SdlMediaPlayer::State::Playing);
  ASSERT_TRUE(RunEventsWhileHearing(capture, 0.05));
  // Since the rewind about 0.15 s of the track have been played, so some 1.05 s are left, less
  // than the 1.2 s waited below.
  player.Stop();
  // Longer than what was left of the track: a stop that let it play on
  // would have ended it by now.
  ASSERT_TRUE(RunEventsWhileHearing(capture, 1.2));
  // Delivers anything still posted, so that the zero below is not merely a notification that has
  // yet to arrive.
  test::DeliverPosted();
  EXPECT_EQ(notifications_, 0);
  EXPECT_EQ(player.CurrentState(), SdlMediaPlayer::State::Stopped);

  player.Play();  // from where it stopped, to the end
  EXPECT_TRUE(test::PumpUntil([&] { return notifications_ == 1; }));
  EXPECT_EQ(offThread_, 0);
  EXPECT_EQ(player.CurrentState(), SdlMediaPlayer::State::Ended);
  player.Pause();  // nothing to pause
  EXPECT_EQ(player.CurrentState(), SdlMediaPlayer::State::Ended);
  player.Play();  // rewinds by itself
  EXPECT_EQ(player.CurrentState(), SdlMediaPlayer::State::Playing);
  EXPECT_TRUE(test::PumpUntil([&] { return notifications_ == 2; }));
}

TEST_F(SdlMediaPlayerTest, WithoutATrackEveryOperationFailsAndABadFileDoesNotOpen) {
  std::ofstream("bad.wav") << "not a sound at all";
  // The extension promises MIDI but the content is something else, so opening must fail on what
  // the file holds.
  std::ofstream("picture.mid") << "\xff\xd8\xff\xe0 a JPEG named like a MIDI track";
  SdlMediaPlayer player;
  const std::vector<std::function<void()>> operations = {[&] { player.Play(); }, [&] { player.Pause(); },
                                                         [&] { player.Stop(); }, [&] { player.Rewind(); }};
  // The same player goes through all the names, which also checks that one failed Open leaves
  // nothing behind for the next round. The empty name must fail like the others.
  for (const std::string& name :
       {std::string("missing.wav"), std::string("bad.wav"), std::string("picture.mid"), std::string()}) {
    SCOPED_TRACE(name);
    player.SetFileName(name);
    try {
      player.Open();
      FAIL() << "opened";
    } catch (const MediaError& error) {
      EXPECT_STRNE(error.what(), "");
    }
    EXPECT_FALSE(player.IsOpen());
    for (const auto& operation : operations) {
      try {
        // The operation must throw NoTrackOpenError itself; a different exception type would
        // escape the handler and fail the test.
        operation();
        FAIL() << "worked without a track";
      } catch (const NoTrackOpenError& error) {
        EXPECT_STREQ(error.what(), "Aucun périphérique MCI ouvert");
      }
    }
  }
}

TEST_F(SdlMediaPlayerTest, WithoutAUsableAudioDeviceTheTrackPlaysSilently) {
  ::setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
  // The unusable driver replaces the one from SetUp before the player exists, so its audio cannot
  // fall back on the capture file.
  WriteWav("tone.wav", 22050, 0.2, [](double t) { return Tone(t, 440); });
  SdlMediaPlayer player;
  player.OnNotify = Counting();
  player.SetFileName("tone.wav");
  player.Open();
  EXPECT_EQ(player.AudioOutput(), SdlMediaPlayer::Output::Dummy);
  player.Play();
  EXPECT_TRUE(test::PumpUntil([&] { return notifications_ > 0; }));
  // No Music is attached to start the track again, so exactly one end is expected.
  EXPECT_EQ(notifications_, 1) << "the silent track still ends, and so still loops";
}

TEST_F(SdlMediaPlayerTest, AMidiTrackResumesWhereItPausedAndLoops) {
  // A note at the start and one 900 ms in: a resume that restarted the track
  // would sound at once; a true resume stays quiet until the second note.
  WriteMidi("two.mid", 0, {{72, 0, 100}, {76, 900, 1000}}, 1200);
  std::int64_t resumeFrame = 0;
  std::optional<DiskCapture> capture;
  {
    MusicFields state;
    SdlMediaPlayer player;
    Music music(state.MusicOn, state.MusicAvailable, player);
    player.OnNotify = Counting([&music] { music.MPNotify(); });
    music.SetUpMusic({"two.mid"});
    capture = Capture();
    // Pausing at about 0.45 s falls in the silence between the notes, leaving roughly 0.45 s of it
    // to play after the resume.
    ASSERT_TRUE(RunEventsWhileHearing(*capture, 0.45));
    music.ToggleMusic();
    ASSERT_TRUE(RunEventsWhileHearing(*capture, 0.4));
    resumeFrame = capture->FramesWritten();
    music.ToggleMusic();
    // The synthesizer lets the last notes die away before the track ends.
    EXPECT_TRUE(test::PumpUntil([&] { return notifications_ > 0; }));
    ASSERT_TRUE(RunEventsWhileHearing(*capture, 0.3));
    music.StopMusic();
  }
  capture->Load();
  // The pumping stops at the first end, and the 0.3 s heard afterwards are too short for the 1.2 s
  // track to end again.
  EXPECT_EQ(notifications_, 1);
  EXPECT_EQ(offThread_, 0);
  const std::vector<int> onsets = Onsets(capture->LoudWindows(kLoud), 10);
  const auto window = capture->WindowFrames();
  auto next = std::find_if(onsets.begin(), onsets.end(), [&](int at) { return at * window >= resumeFrame - window; });
  ASSERT_NE(next, onsets.end()) << "the second note must be heard";
  const double wait = static_cast<double>(*next * window - resumeFrame) / capture->Rate();
  // Around 0.45 s is expected; the bounds leave room for buffering on either side. A restarted
  // track would sound almost at once and fail the lower one.
  EXPECT_GT(wait, 0.25) << "the second note came " << wait << " s after the resume";
  EXPECT_LT(wait, 0.8);
  // Stepping past `next` is valid because the assertion above has ruled out the end of the list.
  EXPECT_NE(std::next(next), onsets.end()) << "the track must start again after its end";
}

struct Encoding {
  const char* name;
  const char* soxOptions;  // empty: written by the fixture itself
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Encoding's namespace;
// without it, a parameter would be printed as raw bytes.
void PrintTo(const Encoding& encoding, std::ostream* out) { *out << encoding.name; }

class EncodingTest : public SdlMediaPlayerTest, public ::testing::WithParamInterface<Encoding> {};

TEST_P(EncodingTest, OpensAndPlaysToItsEnd) {
  const Encoding& encoding = GetParam();
  const std::string name = std::string(encoding.name);
  if (name == "midi-type-1") {
    WriteMidi(name + ".mid", 1, {{60, 0, 200}, {64, 0, 200}}, 300);
  } else if (!kalivue::testing::Run(std::string("sox -n -r 22050 ") + encoding.soxOptions + " " + name +
                                    ".wav synth 0.3 sine 440 vol 0.5 2>/dev/null")) {
    // A failing command, whether sox is absent or cannot write this encoding, skips the case, as
    // it tells nothing about the player.
    GTEST_SKIP() << "sox could not write " << name;
  }
  SdlMediaPlayer player;
  player.OnNotify = Counting();
  player.SetFileName(name + (name == "midi-type-1" ? ".mid" : ".wav"));
  player.Open();
  DiskCapture capture = Capture();
  player.Play();
  EXPECT_TRUE(test::PumpUntil([&] { return notifications_ > 0; }));
  EXPECT_EQ(notifications_, 1);
  EXPECT_EQ(offThread_, 0);
  capture.Load();
  const std::vector<bool> loud = capture.LoudWindows(kLoud);
  // The 0.3 s tone fills 30 windows and the 0.2 s MIDI notes about 20, so 15 tolerates a faint
  // start or end.
  EXPECT_GE(std::count(loud.begin(), loud.end(), true), 15) << "the track must be heard";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EncodingTest,
    ::testing::Values(Encoding{"pcm-u8", "-b 8 -e unsigned"}, Encoding{"pcm-s16", "-b 16 -e signed"},
                      Encoding{"pcm-s24", "-b 24 -e signed"}, Encoding{"pcm-s32", "-b 32 -e signed"},
                      Encoding{"float32", "-b 32 -e floating-point"}, Encoding{"ima-adpcm", "-e ima-adpcm"},
                      Encoding{"ms-adpcm", "-e ms-adpcm"}, Encoding{"midi-type-1", ""}),
    [](const auto& info) {
      // GoogleTest does not accept hyphens in test names, so "pcm-u8" becomes "pcm_u8".
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

}  // namespace
}  // namespace kalivue
