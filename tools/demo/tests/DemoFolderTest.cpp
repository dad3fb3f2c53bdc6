// SPDX-License-Identifier: GPL-3.0-or-later
#include "DemoFolder.h"
#include "MidiReader.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace kalivue::demo {
namespace {

// Checks a generated demo folder from end to end: names, picture formats and sizes, bitmap depths,
// GIF frames, the music's length and what later runs leave alone. The main test generates the
// folder once and hands its path to one helper after another. The last helper must stay last,
// because it changes file times, adds a file and removes a picture, while the others only read.
// The picture table and the music name supply the expected names throughout. A second test covers
// a folder that cannot be created.
struct Picture {
  const char* name;  // UTF-8
  const char* format;
  int width, height;
};

// Sizes chosen to exercise the show: larger than a 4K screen, tiny, portrait,
// square, panorama, a wallpaper; every format in both letter cases.
const Picture kPictures[] = {
    {"01-Montagnes.jpg", "jpeg", 6000, 4000},
    {"02-aurore.jpg", "jpeg", 1920, 1080},
    {"03-Mandelbrot.BMP", "bmp", 1024, 768},
    {"04-ballon.gif", "gif", 480, 360},
    {"05-\xc3\xa9t\xc3\xa9 au lac.jpg", "jpeg", 1200, 1800},
    {"06-rosace.gif", "gif", 1000, 1000},
    {"07-Coucher.JPG", "jpeg", 4000, 1200},
    {"08-julia.jpg", "jpeg", 1920, 1200},
    {"09-plasma.bmp", "bmp", 800, 600},
    {"10-montgolfiere.bmp", "bmp", 320, 240},
    {"11-vagues.jpg", "jpeg", 2560, 1440},
    {"12-cubes.jpg", "jpeg", 1500, 1000},
};
const char* const kMusic = "musique.mid";

QStringList ExpectedNames() {
  QStringList names;
  for (const Picture& picture : kPictures) names << QString::fromUtf8(picture.name);
  names << QString::fromLatin1(kMusic);
  // Lists are compared whole, order included, so this order has to match both the report and the
  // name-sorted directory listing.
  names.sort();
  return names;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  // A file that cannot be opened gives empty bytes, leaving the failure to the caller's own
  // checks, such as the size assertion for bitmaps.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct GifCloser {
  // unique_ptr calls this only for a non-null pointer, so a failed open closes nothing.
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

struct Source {
  QByteArray bytes;
  qsizetype at = 0;
};

int ReadFromSource(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<Source*>(gif->UserData);
  // Near the end fewer bytes are returned than asked for: with 10 left and 64 wanted, 10 are
  // copied. At the end the count is 0, which giflib takes as a failed read.
  const int n = int(std::min<qsizetype>(length, source->bytes.size() - source->at));
  std::memcpy(out, source->bytes.constData() + source->at, size_t(n));
  source->at += n;
  return n;
}

// The NETSCAPE2.0 loop count, or -1 when the extension is missing.
int LoopCount(const GifFileType* gif) {
  // The name and the count sit in consecutive blocks, so the scan looks at pairs and stops one
  // short of the end. The count is little-endian: bytes 1, 5, 0 mean 5 loops.
  auto scan = [](const ExtensionBlock* blocks, int count) {
    for (int i = 0; i + 1 < count; ++i)
      if (blocks[i].Function == APPLICATION_EXT_FUNC_CODE && blocks[i].ByteCount == 11 &&
          std::memcmp(blocks[i].Bytes, "NETSCAPE2.0", 11) == 0 && blocks[i + 1].ByteCount == 3 &&
          blocks[i + 1].Bytes[0] == 1)
        return blocks[i + 1].Bytes[1] | blocks[i + 1].Bytes[2] << 8;
    return -1;
  };
  const int global = scan(gif->ExtensionBlocks, gif->ExtensionBlockCount);
  // giflib stores extensions read before a frame with that frame, so a loop extension ahead of the
  // first image is found under SavedImages[0]. The ImageCount test keeps that index valid.
  if (global >= 0 || gif->ImageCount == 0) return global;
  return scan(gif->SavedImages[0].ExtensionBlocks, gif->SavedImages[0].ExtensionBlockCount);
}

QString Path(const QString& folder, const char* name) { return QDir(folder).filePath(QString::fromUtf8(name)); }

// The checks of one generated folder, one function per kind of file: the
// folder is generated once, as that is the slow part.
void ExpectEveryFileAndNothingElse(const QString& folder, const DemoReport& report) {
  EXPECT_TRUE(report.errors.isEmpty()) << report.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(report.written, ExpectedNames());
  // Hidden and system entries are listed as well, so a leftover temporary file would fail the
  // comparison.
  const QStringList onDisk =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  EXPECT_EQ(onDisk, ExpectedNames());
}

void ExpectPicturesDecodeAtTheirSizes(const QString& folder) {
  for (const Picture& picture : kPictures) {
    SCOPED_TRACE(picture.name);
    QImageReader reader(Path(folder, picture.name));
    EXPECT_EQ(reader.format(), QByteArray(picture.format));
    const QImage image = reader.read();
    // A failed assertion returns from this helper, so the pictures after a broken one go unchecked
    // in that run.
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(picture.width, picture.height));
  }
}

void ExpectBitmapsInTwoDepths(const QString& folder) {
  // biBitCount sits at byte 28 of a BMP file.
  const std::pair<const char*, int> cases[] = {
      {"03-Mandelbrot.BMP", 24}, {"09-plasma.bmp", 8}, {"10-montgolfiere.bmp", 24}};
  for (const auto& [name, bits] : cases) {
    const QByteArray bytes = ReadAll(Path(folder, name));
    // Must precede the reads of bytes 28 and 29, which a truncated or unreadable file would not
    // have.
    ASSERT_GT(bytes.size(), 30) << name;
    EXPECT_EQ(bytes.left(2), QByteArray("BM")) << name;
    // The field is two bytes, low byte first: 24, 0 reads as 24.
    EXPECT_EQ(uint8_t(bytes[28]) | uint8_t(bytes[29]) << 8, bits) << name;
  }
}

void ExpectGifFramesAndLoop(const QString& folder) {
  struct Case {
    const char* name;
    int minFrames, maxFrames;
    int loop;  // -1: no loop extension
  };
  // A loop count of 0 means repeat forever, as the balloon must; the rose window must be a single
  // frame with no loop extension.
  for (const Case& c : {Case{"04-ballon.gif", 24, 200, 0}, Case{"06-rosace.gif", 1, 1, -1}}) {
    SCOPED_TRACE(c.name);
    // Declared before gif so that it is destroyed after it: the handle holds a pointer to this
    // object.
    Source source{ReadAll(Path(folder, c.name))};
    int error = 0;
    GifHandle gif(DGifOpen(&source, ReadFromSource, &error));
    ASSERT_TRUE(gif) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif.get()), GIF_OK) << GifErrorString(gif->Error);
    EXPECT_GE(gif->ImageCount, c.minFrames);
    EXPECT_LE(gif->ImageCount, c.maxFrames);
    EXPECT_EQ(LoopCount(gif.get()), c.loop);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const GifImageDesc& desc = gif->SavedImages[i].ImageDesc;
      // Frames must be as large as the screen, not cropped to the part that changed.
      EXPECT_EQ(desc.Width, gif->SWidth);
      EXPECT_EQ(desc.Height, gif->SHeight);
      if (gif->ImageCount > 1) {
        GraphicsControlBlock control{};
        // This fails for a frame without a graphics control block, so each frame of an animation
        // must carry its own delay. Delays are in hundredths of a second: 2 to 20 means 50 down to
        // 5 frames per second.
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), i, &control), GIF_OK);
        // Browsers slow frames under 2 cs down to 10 cs: keep clear of that.
        EXPECT_GE(control.DelayTime, 2);
        EXPECT_LE(control.DelayTime, 20);
      }
    }
  }
}

void ExpectMidiOfUnderAMinute(const QString& folder) {
  testing::MidiSummary midi;
  // If the reader throws, the helper ends here and the default summary is not judged.
  ASSERT_NO_THROW(midi = testing::ReadMidi(ReadAll(Path(folder, kMusic))));
  EXPECT_EQ(midi.format, 1);
  EXPECT_EQ(midi.trackCount, 3);
  EXPECT_EQ(midi.programmed, (std::set<int>{0, 1, 2}));
  EXPECT_GT(midi.notes, 100);
  EXPECT_EQ(midi.hangingNotes, 0);
  // Both bounds are inclusive, so a piece of exactly 60 seconds passes.
  EXPECT_GE(midi.seconds, 30.0);
  EXPECT_LE(midi.seconds, 60.0);
}

void ExpectSecondRunRewritesNothing(const QString& folder) {
  // An old, fixed time exposes a rewrite, which would leave a current modification time. Using UTC
  // on both sides keeps the local time zone out of the comparison.
  const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
  for (const QString& name : ExpectedNames()) {
    QFile file(QDir(folder).filePath(name));
    // ReadWrite keeps the contents; WriteOnly alone would truncate the file whose preservation is
    // being tested.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
  }
  // A file the generator does not know must survive both runs unchanged and stay out of the
  // counts.
  QFile foreign(QDir(folder).filePath(QStringLiteral("notes.txt")));
  ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
  foreign.write("mine");
  foreign.close();

  const DemoReport second = WriteDemoFolder(folder);
  EXPECT_TRUE(second.written.isEmpty());
  EXPECT_TRUE(second.errors.isEmpty());
  // Twelve pictures and the sound track make 13; notes.txt must not raise the number.
  EXPECT_EQ(second.kept.size(), ExpectedNames().size());
  for (const QString& name : ExpectedNames())
    EXPECT_EQ(QFileInfo(QDir(folder).filePath(name)).lastModified().toUTC(), old) << name.toStdString();

  // Only a missing file is made again.
  ASSERT_TRUE(QFile::remove(Path(folder, "06-rosace.gif")));
  const DemoReport third = WriteDemoFolder(folder);
  // The exact list shows that the removed picture was made again and nothing else was.
  EXPECT_EQ(third.written, QStringList{QStringLiteral("06-rosace.gif")});
  EXPECT_EQ(QFileInfo(Path(folder, "01-Montagnes.jpg")).lastModified().toUTC(), old);
  EXPECT_EQ(ReadAll(foreign.fileName()), QByteArray("mine"));
  EXPECT_TRUE(QFile::remove(foreign.fileName()));
}

TEST(DemoFolder, WritesReadableFilesOnceAndOnlyOnce) {
  QTemporaryDir root;
  // Two levels below a folder that exists: both are created.
  const QString folder = root.filePath(QStringLiteral("a/demo"));
  const DemoReport first = WriteDemoFolder(folder);
  {
    // The trace labels failures inside this block. A failed assertion leaves only the helper it is
    // in, so the later blocks still run.
    SCOPED_TRACE("names");
    ExpectEveryFileAndNothingElse(folder, first);
  }
  {
    SCOPED_TRACE("pictures");
    ExpectPicturesDecodeAtTheirSizes(folder);
    ExpectBitmapsInTwoDepths(folder);
    ExpectGifFramesAndLoop(folder);
  }
  {
    SCOPED_TRACE("music");
    ExpectMidiOfUnderAMinute(folder);
  }
  {
    SCOPED_TRACE("second run");
    ExpectSecondRunRewritesNothing(folder);
  }
}

TEST(DemoFolder, AFolderThatCannotBeMadeIsAnError) {
  QTemporaryDir root;
  // A plain file stands where a parent folder is needed, so creation fails whatever the user's
  // permissions.
  QFile plain(root.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  EXPECT_THROW(WriteDemoFolder(root.filePath(QStringLiteral("plain/demo"))), std::runtime_error);
}

}  // namespace
}  // namespace kalivue::demo
