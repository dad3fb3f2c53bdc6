// SPDX-License-Identifier: GPL-3.0-or-later
// Clips written by ffmpeg at test time, in each container the table has:
// the size they are shown at, their turn and duration, read from the
// headers alone; damaged ones give the user's message.
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "ChunkedInput.h"
#include "ClipFixtures.h"
#include "TempDir.h"
#include "pictures/ClipFormat.h"
#include "pictures/MeasurePicture.h"
#include "pictures/PictureFormat.h"

namespace kalivue {
namespace {

using fixtures::MakeClip;
using fixtures::ReadFileBytes;
using fixtures::WriteFileBytes;

std::string Error(const std::function<void()>& read) {
  try {
    read();
  } catch (const PictureError& e) {
    return e.what();
  }
  return "(none)";
}

TEST(ClipFormat, ExtensionsNameTheRowsAndNoPictureFormat) {
  const std::map<std::string, const char*> cases = {
      {"/v/a.mp4", "mp4"},      {"/v/a.M4V", "mp4"},       {"/v/a.mov", "mp4"},   {"/v/a.3GP", "mp4"},
      {"/v/a.mkv", "matroska"}, {"/v/a.webm", "matroska"}, {"/v/a.AVI", "avi"},   {"/v/a.mts", "mpegts"},
      {"/v/a.m2ts", "mpegts"},  {"/v/a.jpg", nullptr},     {"/v.mp4/a", nullptr}, {"/v/mp4", nullptr},
  };
  for (const auto& [path, name] : cases) {
    const ClipFormat* format = ClipFormatOfExtension(path);
    EXPECT_EQ(format ? std::string(format->name) : "none", name ? name : "none") << path;
    EXPECT_EQ(IsClipPath(path), name != nullptr) << path;
  }
  for (const ClipFormat& format : ClipFormats()) {
    for (std::string_view extension : format.extensions) {
      if (extension.empty()) continue;
      EXPECT_EQ(FormatOfExtension("a." + std::string(extension)), nullptr) << extension;
      EXPECT_NE(ClipMask().find("*." + std::string(extension)), std::string::npos) << extension;
    }
  }
}

// One fixture for each kind of stream a container holds.
struct Case {
  const char* name;  // the file's name: its extension chooses the container
  const char* options;
  const char* format;
  int width, height;
  std::int64_t durationMs;  // -1: none; else within a frame or two
};

const Case kCases[] = {
    {"h264.mp4", "-c:v libx264 -pix_fmt yuv420p", "mp4", 320, 240, 2000},
    {"h264.m4v", "-c:v libx264 -pix_fmt yuv420p -f mp4", "mp4", 320, 240, 2000},
    {"moov-first.mp4", "-c:v libx264 -movflags +faststart", "mp4", 320, 240, 2000},
    {"fragmented.mp4", "-c:v libx264 -movflags frag_keyframe+empty_moov", "mp4", 320, 240, -1},
    {"quicktime.mov", "-c:v mjpeg", "mp4", 320, 240, 2000},
    {"phone.3gp", "-c:v h263 -vf scale=176:144,setsar=1", "mp4", 176, 144, 2000},
    {"wide-samples.mp4", "-c:v libx264 -vf setsar=2/1", "mp4", 640, 240, 2000},
    {"vp9.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8", "matroska", 320, 240, 2000},
    {"h264.mkv", "-c:v libx264", "matroska", 320, 240, 2000},
    {"wide-samples.mkv", "-c:v libx264 -vf setsar=2/1", "matroska", 640, 240, 2000},
    {"mjpeg.avi", "-c:v mjpeg", "avi", 320, 240, 2000},
    {"wide-samples.avi", "-c:v mjpeg -vf setsar=2/1", "avi", 640, 240, 2000},
    // H.264 4:2:0 at a height of no whole macroblocks (cropped), and
    // interlaced (field pairs); 4:4:4; a sample aspect in the VUI; 192-byte
    // packets.
    {"cropped.m2ts", "-c:v libx264 -pix_fmt yuv420p -vf scale=320:180,setsar=1 -f mpegts", "mpegts", 320, 180, 2000},
    {"interlaced.mts", "-c:v libx264 -pix_fmt yuv420p -vf scale=320:180,setsar=1 -x264opts interlaced=1 -f mpegts",
     "mpegts", 320, 180, 2000},
    {"h264-444.m2ts", "-c:v libx264 -pix_fmt yuv444p -f mpegts", "mpegts", 320, 240, 2000},
    {"wide-samples.m2ts", "-c:v libx264 -vf setsar=2/1 -f mpegts", "mpegts", 640, 240, 2000},
    {"timestamped.m2ts", "-c:v libx264 -f mpegts -mpegts_m2ts_mode 1", "mpegts", 320, 240, 2000},
    {"hevc.mts", "-c:v libx265 -x265-params log-level=error -pix_fmt yuv420p -vf scale=320:180,setsar=1 -f mpegts",
     "mpegts", 320, 180, 2000},
    // 16:9 frames of 720x576 samples.
    {"mpeg2.mts", "-c:v mpeg2video -vf scale=720:576 -aspect 16:9 -f mpegts", "mpegts", 1024, 576, 2000},
};

class ClipHeaders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dir_ = new testing::TempDir; }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!fixtures::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed: no clips to read";
  }
  // A file of the folder; a fixture of the table is made the first time.
  static std::string Path(const std::string& name) {
    const std::string path = *dir_ / name;
    const auto fixture = std::ranges::find_if(kCases, [&](const Case& c) { return name == c.name; });
    if (fixture != std::end(kCases) && access(path.c_str(), F_OK) != 0 && !MakeClip(path, fixture->options)) {
      ADD_FAILURE() << "ffmpeg could not make " << name;
    }
    return path;
  }

  static testing::TempDir* dir_;
};
testing::TempDir* ClipHeaders::dir_ = nullptr;

TEST_F(ClipHeaders, EachContainerGivesTheShownSizeAndTheDuration) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = ReadFileBytes(Path(c.name));
    const std::span<const unsigned char> head(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    const auto sniffed = std::ranges::find_if(ClipFormats(), [&](const ClipFormat& f) { return f.sniff(head); });
    ASSERT_NE(sniffed, ClipFormats().end());
    EXPECT_EQ(sniffed->name, c.format);

    const ClipHeader header = MeasureClip(Path(c.name));
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
    EXPECT_EQ(header.rotation, 0);
    if (c.durationMs < 0) {
      EXPECT_EQ(header.durationMs, -1);
    } else {
      // Transport streams' time stamps end up to two frames short.
      EXPECT_NEAR(header.durationMs, c.durationMs, 250);
    }

    // The same whatever chunks the bytes come in; a stream that cannot seek
    // only loses a transport stream's duration, which needs its end.
    fixtures::ChunkedInput chunks(head, 7);
    const ClipHeader chunked = sniffed->readHeader(chunks);
    EXPECT_EQ(chunked.width, header.width);
    EXPECT_EQ(chunked.height, header.height);
    EXPECT_EQ(chunked.durationMs, c.format == std::string_view("mpegts") ? -1 : header.durationMs);
  }
}

TEST_F(ClipHeaders, AClipIsASlideOfItsOwnDatedByItsFile) {
  const std::string path = Path("h264.mkv");
  struct tm noon {};
  noon.tm_year = 2021 - 1900;
  noon.tm_mon = 5;
  noon.tm_mday = 14;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const utimbuf times{mktime(&noon), mktime(&noon)};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
  const PictureSize size = MeasurePicture(path);
  EXPECT_EQ(size.width, 320);
  EXPECT_EQ(size.height, 240);
  EXPECT_EQ(size.taken.year, 2021);
  EXPECT_EQ(size.taken.month, 6);
  EXPECT_EQ(size.taken.day, 14);
  EXPECT_EQ(size.motion.kind, SlideMotion::Kind::Clip);
  EXPECT_EQ(size.motion.clip, path);
  EXPECT_NEAR(size.motion.durationMs, 2000, 100);
}

// The offset of a box's body in an MP4 file (its first of that type).
std::size_t BoxBody(const std::string& mp4, const char* type) {
  const std::size_t at = mp4.find(type);
  EXPECT_NE(at, std::string::npos) << type;
  return at + 4;
}

TEST_F(ClipHeaders, TheTrackMatrixTurnsTheClip) {
  const std::string stored = ReadFileBytes(Path("h264.mp4"));
  // a, b, c, d of each quarter turn clockwise, in 16.16.
  const struct {
    int rotation;
    std::int32_t a, b, c, d;
    int width, height;
  } cases[] = {
      {0, 1, 0, 0, 1, 320, 240},
      {90, 0, 1, -1, 0, 240, 320},
      {180, -1, 0, 0, -1, 320, 240},
      {270, 0, -1, 1, 0, 240, 320},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    std::string turned = stored;
    // Version and flags, then 20 bytes of times and track, 16 of layer and
    // volume, then the matrix.
    const std::size_t matrix = BoxBody(turned, "tkhd") + 4 + 20 + 16;
    fixtures::PutBe32(turned, matrix, static_cast<std::uint32_t>(c.a * 65536));
    fixtures::PutBe32(turned, matrix + 4, static_cast<std::uint32_t>(c.b * 65536));
    fixtures::PutBe32(turned, matrix + 12, static_cast<std::uint32_t>(c.c * 65536));
    fixtures::PutBe32(turned, matrix + 16, static_cast<std::uint32_t>(c.d * 65536));
    const std::string path = Path("turned.mp4");
    WriteFileBytes(path, turned);
    const ClipHeader header = MeasureClip(path);
    EXPECT_EQ(header.rotation, c.rotation);
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
  }
  // ffmpeg's own rotation tag makes a portrait clip.
  ASSERT_TRUE(fixtures::RunCommand("ffmpeg -nostdin -v error -y -i '" + Path("h264.mp4") +
                                   "' -c copy -metadata:s:v:0 rotate=90 '" + Path("portrait.mp4") + "'"));
  const ClipHeader portrait = MeasureClip(Path("portrait.mp4"));
  EXPECT_EQ(portrait.width, 240);
  EXPECT_EQ(portrait.height, 320);
}

TEST_F(ClipHeaders, AClipWithoutPicturesOrCutShortIsRefused) {
  const std::string sine = "-f lavfi -i sine=duration=1 -map 1:a -c:a ";
  for (const char* name : {"sound.mp4", "sound.mkv", "sound.m2ts"}) {
    SCOPED_TRACE(name);
    const std::string codec = std::string_view(name).ends_with("mkv") ? "libvorbis" : "aac";
    ASSERT_TRUE(MakeClip(Path(name), sine + codec + (std::string_view(name).ends_with("ts") ? " -f mpegts" : "")));
    EXPECT_EQ(Error([&] { MeasureClip(Path(name)); }), "Vidéo sans image");
  }
  {
    ASSERT_TRUE(fixtures::RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=1 -c:a pcm_s16le '" +
                                     Path("sound.avi") + "'"));
    EXPECT_EQ(Error([&] { MeasureClip(Path("sound.avi")); }), "Vidéo sans image");
  }

  // Cut inside the header (the moov of a file that has it last), or before
  // the first picture's parameters.
  const struct {
    const char* from;
    std::size_t keep;
  } cuts[] = {
      {"h264.mp4", 200},  {"h264.mp4", 0},       {"moov-first.mp4", 100}, {"h264.mkv", 60}, {"vp9.webm", 200},
      {"mjpeg.avi", 300}, {"cropped.m2ts", 376}, {"mpeg2.mts", 188 * 3},  {"h264.mkv", 4},  {"quicktime.mov", 9000},
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE(std::string(cut.from) + " cut at " + std::to_string(cut.keep));
    const std::string whole = ReadFileBytes(Path(cut.from));
    const std::string name = "cut-" + std::to_string(cut.keep) + "-" + cut.from;
    std::string bytes = whole.substr(0, cut.keep);
    if (std::string_view(cut.from) == "quicktime.mov") bytes = whole.substr(0, whole.size() - 200);
    WriteFileBytes(Path(name), bytes);
    EXPECT_EQ(Error([&] { MeasureClip(Path(name)); }), "Vidéo endommagée");
    EXPECT_EQ(Error([&] { MeasurePicture(Path(name)); }), "Vidéo endommagée");
  }
}

TEST_F(ClipHeaders, AClipBeyondThePixelBudgetIsRefused) {
  // An AVI's stream format, and an MP4's track header and sample entry.
  std::string avi = ReadFileBytes(Path("mjpeg.avi"));
  const std::size_t strf = avi.find("strf") + 8;
  for (std::size_t i = 0; i < 8; ++i) avi[strf + 4 + i] = "\xA0\x86\x01\x00\xA0\x86\x01\x00"[i];  // 100000
  WriteFileBytes(Path("huge.avi"), avi);
  EXPECT_EQ(Error([&] { MeasureClip(Path("huge.avi")); }), "Image trop grande (100000 x 100000)");

  std::string mp4 = ReadFileBytes(Path("h264.mp4"));
  const std::size_t size = BoxBody(mp4, "tkhd") + 4 + 20 + 16 + 36;
  fixtures::PutBe32(mp4, size, 60000u << 16);
  fixtures::PutBe32(mp4, size + 4, 50000u << 16);
  const std::size_t entry = mp4.find("avc1", mp4.find("stsd")) + 28;  // not the brand in ftyp
  mp4[entry] = static_cast<char>(0xEA), mp4[entry + 1] = 0x60;        // 60000
  mp4[entry + 2] = static_cast<char>(0xC3), mp4[entry + 3] = 0x50;    // 50000
  WriteFileBytes(Path("huge.mp4"), mp4);
  EXPECT_EQ(Error([&] { MeasureClip(Path("huge.mp4")); }), "Image trop grande (60000 x 50000)");
}

// A file of `size` bytes that holds `pieces` at their offsets and zeros
// elsewhere, counting the bytes it hands over: a header reader must pass
// over the media data.
class SparseInput final : public ByteInput {
 public:
  SparseInput(std::map<std::uint64_t, std::string> pieces, std::uint64_t size)
      : pieces_(std::move(pieces)), size_(size) {}
  std::span<const unsigned char> Available() override {
    if (pos_ == chunk_.size() && at_ < size_) {
      chunk_.assign(static_cast<std::size_t>(std::min<std::uint64_t>(4096, size_ - at_)), 0);
      ReadAt(at_, chunk_.data(), chunk_.size());
      at_ += chunk_.size();
      handed += chunk_.size();
      pos_ = 0;
    }
    return {chunk_.data() + pos_, chunk_.size() - pos_};
  }
  void Consume(std::size_t n) override { pos_ += n; }
  std::size_t Skip(std::size_t n) override {
    const std::size_t buffered = std::min(n, chunk_.size() - pos_);
    pos_ += buffered;
    const auto further = static_cast<std::size_t>(std::min<std::uint64_t>(n - buffered, size_ - at_));
    at_ += further;
    return buffered + further;
  }
  std::optional<std::uint64_t> SeekableSize() override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t n) override {
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - std::min(offset, size_)));
    auto* out = static_cast<unsigned char*>(into);
    std::fill_n(out, n, 0);
    for (const auto& [start, bytes] : pieces_) {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (start + i >= offset && start + i < offset + n) out[start + i - offset] = bytes[i];
      }
    }
    handed += n;
    return n;
  }
  std::uint64_t handed = 0;

 private:
  std::map<std::uint64_t, std::string> pieces_;
  std::uint64_t size_;
  std::vector<unsigned char> chunk_;
  std::size_t pos_ = 0;
  std::uint64_t at_ = 0;
};

// A top-level box of an MP4 file, whole.
std::string TopBox(const std::string& mp4, const char* type) {
  for (std::size_t at = 0; at + 8 <= mp4.size();) {
    const std::size_t size = static_cast<unsigned char>(mp4[at]) << 24 | static_cast<unsigned char>(mp4[at + 1]) << 16 |
                             static_cast<unsigned char>(mp4[at + 2]) << 8 | static_cast<unsigned char>(mp4[at + 3]);
    if (size < 8) break;
    if (mp4.compare(at + 4, 4, type) == 0) return mp4.substr(at, size);
    at += size;
  }
  return {};
}

TEST_F(ClipHeaders, TheMediaDataOfALongClipIsPassedOver) {
  // A 3 GB MP4 whose media data (a 64-bit box) comes before its header.
  const std::string mp4 = ReadFileBytes(Path("h264.mp4"));
  const std::string ftyp = TopBox(mp4, "ftyp"), moov = TopBox(mp4, "moov");
  ASSERT_FALSE(ftyp.empty() || moov.empty());
  const std::uint64_t mdatSize = std::uint64_t{3} << 30;
  std::string mdat("\0\0\0\x01mdat", 8);
  for (int i = 7; i >= 0; --i) mdat += static_cast<char>(mdatSize >> (8 * i));
  SparseInput input({{0, ftyp + mdat}, {ftyp.size() + mdatSize, moov}}, ftyp.size() + mdatSize + moov.size());
  const ClipHeader header = ReadClipHeader(input, "long.mp4");
  EXPECT_EQ(header.width, 320);
  EXPECT_EQ(header.height, 240);
  EXPECT_NEAR(header.durationMs, 2000, 50);
  EXPECT_LT(input.handed, 256u * 1024);

  // A 3 GB transport stream: its first packets and last megabyte.
  const std::string ts = ReadFileBytes(Path("cropped.m2ts"));
  const std::uint64_t tsSize = (std::uint64_t{3} << 30) / 188 * 188;
  SparseInput stream({{0, ts}, {tsSize - ts.size(), ts}}, tsSize);
  const ClipHeader tsHeader = ReadClipHeader(stream, "long.m2ts");
  EXPECT_EQ(tsHeader.width, 320);
  EXPECT_LT(stream.handed, 8u << 20);
}

}  // namespace
}  // namespace kalivue
