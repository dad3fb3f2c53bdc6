// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "DecodeTestSupport.h"
#include "pictures/DecodePicture.h"

namespace kalivue::test {
namespace {

// Feeds the picture decoder broken, odd and oversized input and checks that it answers with a null
// image, or with bounded memory, instead of hanging or growing. The first three tests write files
// into a temporary folder that lives as long as one test, and decode by path. The memory test
// builds its pictures as bytes and decodes them without a file. It measures through Linux's /proc:
// the process's peak is reset just before a decode and read right after it.
constexpr uint32_t kRed = 0xff0000;

class DecodeInput : public ::testing::Test {
 protected:
  std::string Folder() const { return dir_.path().toStdString(); }
  QTemporaryDir dir_;
};

Bytes SmallJpeg() {
  return MakeJpeg(16, 16, JpegKind::kBaseline, [](int, int) { return kRed; });
}

TEST_F(DecodeInput, BrokenOrOddFilesGiveANullImageWithoutHanging) {
  // Opening a FIFO for reading blocks until a writer comes, and none does here, so a decoder that
  // opened it plainly would hang.
  const std::string fifo = Folder() + "/x.jpg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Signature, an 8 x 8 screen without a colour table, then the trailer 0x3b at once: well formed,
  // but with no frame to draw.
  const Bytes header = {'G', 'I', 'F', '8', '9', 'a', 8, 0, 8, 0, 0, 0, 0, 0x3b};
  Bytes jpegHead = SmallJpeg();
  jpegHead.resize(20);
  const std::string cases[] = {
      fifo,
      Folder(),
      Folder() + "/missing.jpg",
      WriteFile(Folder(), "empty.jpg", {}),
      WriteFile(Folder(), "empty.gif", {}),
      WriteFile(Folder(), "empty.bmp", {}),
      WriteFile(Folder(), "garbage.jpg", Bytes(4096, 0x5a)),
      WriteFile(Folder(), "garbage.bmp", Bytes{'B', 'M', 1, 2, 3}),
      WriteFile(Folder(), "noframe.gif", header),
      WriteFile(Folder(), "header.jpg", jpegHead),
      WriteFile(Folder(), "photo.png", SmallJpeg()),  // sniffed, yet nothing says it is one? see below
  };
  // Stops one short of the end: the last entry, JPEG bytes named .png, has to decode and is
  // checked after the loop.
  for (size_t i = 0; i + 1 < std::size(cases); ++i) {
    const DecodedPicture picture = DecodePicture(cases[i], QSize(32, 32));
    EXPECT_TRUE(picture.image.isNull()) << cases[i];
    EXPECT_EQ(picture.animation, nullptr);
  }
  // Content decides over the name.
  EXPECT_FALSE(DecodePicture(cases[std::size(cases) - 1], QSize(32, 32)).image.isNull());
}

TEST_F(DecodeInput, NameThatIsNotUtf8Opens) {
  // 0xe9 before a plain letter and a lone 0xff are not UTF-8, so a path converted to a QString and
  // back would name another file.
  const std::string path = WriteFile(Folder(), "\xe9t\xe9 \xff.jpg", SmallJpeg());
  const DecodedPicture picture = DecodePicture(path, QSize(8, 8));
  ASSERT_FALSE(picture.image.isNull());
  EXPECT_TRUE(Near(Rgb(picture.image, 4, 4), kRed, 16));
  // QTemporaryDir cannot remove a name it cannot decode.
  std::remove(path.c_str());
}

TEST_F(DecodeInput, UnusableTargetOrCancelGivesNull) {
  const std::string path = WriteFile(Folder(), "a.jpg", SmallJpeg());
  EXPECT_TRUE(DecodePicture(path, QSize(0, 10)).image.isNull());
  EXPECT_TRUE(DecodePicture(path, QSize(100000, 100000)).image.isNull());
  std::atomic<bool> cancel{true};
  // The flag is set before the call, so the result does not depend on timing between threads.
  EXPECT_TRUE(DecodePicture(path, QSize(8, 8), &cancel).image.isNull());
}

// VmHWM is the largest resident size so far, in kB. stol skips the blanks after the colon and
// stops at the unit; without such a line the result is 0.
long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// statm counts in pages and its second number is the resident part; with 4096-byte pages each
// counts as 4 kB.
long ResidentKb() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Forgets the process's peak so that the next reading covers one decode.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  // Without the flush the text could still sit in the stream's buffer, and good() would not show
  // whether the kernel took it.
  clear.flush();
  return clear.good();
}

void SetBigEndian16(Bytes* b, size_t at, int v) {
  (*b)[at] = static_cast<char>(v >> 8);
  (*b)[at + 1] = static_cast<char>(v);
}

// A header claiming about 65535 x 65535 on a short file.
std::vector<std::pair<std::string, Bytes>> HugeClaims() {
  std::vector<std::pair<std::string, Bytes>> out;
  // The length is passed because the literal holds NUL bytes. Flags of 0x80 announce a global
  // table of two colours, the 6 bytes pushed next.
  Bytes gif("GIF89a\xff\xff\xff\xff\x80\0\0", 13);
  for (int i = 0; i < 6; ++i) gif.push_back(static_cast<char>(i * 40));
  gif += std::string("\x2c\0\0\0\0\xff\xff\xff\xff\0\x02\x04\x84\x8f\xa9\xcb", 16);
  out.emplace_back("gif", gif);

  Bytes bmp = MakeBmp(BmpSpec{}, 4, 4, [](int, int) { return kRed; });
  // Width and height start at these offsets, low byte first; setting the low two bytes turns a
  // width of 4 into 65535.
  for (size_t at : {18u, 22u}) {
    bmp[at] = '\xff';
    bmp[at + 1] = '\xff';
  }
  out.emplace_back("bmp", bmp);

  for (JpegKind kind : {JpegKind::kBaseline, JpegKind::kProgressive}) {
    Bytes jpeg = MakeJpeg(64, 64, kind, [](int x, int) { return x * 4u; });
    // In a frame header the height lies 5 bytes after the marker's start and the width 7, so i + 8
    // is the last byte written and must be inside.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
      if (jpeg[i] == '\xff' && (jpeg[i + 1] == '\xc0' || jpeg[i + 1] == '\xc2')) {
        SetBigEndian16(&jpeg, i + 5, 65500);
        SetBigEndian16(&jpeg, i + 7, 65500);
        break;
      }
    }
    out.emplace_back(kind == JpegKind::kBaseline ? "jpeg" : "progressive jpeg", jpeg);
  }
  return out;
}

TEST_F(DecodeInput, HugeClaimsKeepMemoryFlat) {
  for (const auto& [name, bytes] : HugeClaims()) {
    const long before = ResidentKb();
    const bool peakReset = ResetPeak();
    const auto t0 = std::chrono::steady_clock::now();
    const DecodedPicture picture = DecodePictureBytes(AsBytes(bytes), QSize(1920, 1080));
    std::fprintf(stderr, "%s %lld ms\n", name.c_str(),
                 (long long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
                     .count());
    // If the peak could not be reset it may stem from an earlier test, so the current size is used
    // instead. The limit is 50 MB, where 65535 x 65535 pixels of 4 bytes would take about 16 GB.
    const long grown = (peakReset ? PeakKb() : ResidentKb()) - before;
    EXPECT_LT(grown, 50 * 1024) << name << " grew by " << grown << " kB";
    // Refusing the picture is as good as drawing it; only a drawn one must have the target's size.
    if (!picture.image.isNull()) {
      EXPECT_EQ(picture.image.size(), QSize(1920, 1080)) << name;
    }
  }
}

}  // namespace
}  // namespace kalivue::test
