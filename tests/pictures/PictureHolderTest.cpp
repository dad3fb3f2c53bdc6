// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "PictureFixtures.h"
#include "TempDir.h"
#include "pictures/MeasurePicture.h"
#include "pictures/PictureHolder.h"

namespace kalivue {
namespace {

using fixtures::WriteFile;
using testing::TempDir;

// Turns the outcome into a string, so a test sees a wrongly accepted file as a readable mismatch
// and not as a missing exception.
std::string MessageOf(const std::string& path) {
  try {
    MeasurePicture(path);
  } catch (const PictureError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(PictureRegistry, ChoosesTheReaderByExtensionIgnoringCase) {
  TempDir dir;
  const std::string jpeg = fixtures::MakeJpeg({.width = 20, .height = 10});
  const std::string gif = fixtures::MakeGif({.screenWidth = 30, .screenHeight = 20});
  const std::string bmp = fixtures::MakeBmp({.width = 40, .height = 30});
  // The three fixtures have different widths, 20, 30 and 40, so the width shows which of them was
  // read. The bytes are held by reference to the strings above, which live until the end of the
  // test.
  const struct {
    const char* name;
    const std::string& bytes;
    int width;
  } cases[] = {
      {"IMG_0001.JPG", jpeg, 20}, {"a.jpeg", jpeg, 20}, {"b.JpEg", jpeg, 20}, {"c.jpg", jpeg, 20},
      {"d.GIF", gif, 30},         {"e.gif", gif, 30},   {"f.Bmp", bmp, 40},   {"g.h.bmp", bmp, 40},
  };
  for (const auto& c : cases) {
    WriteFile(dir / c.name, c.bytes);
    EXPECT_EQ(MeasurePicture(dir / c.name).width, c.width) << c.name;
  }
}

TEST(PictureRegistry, RefusesUnknownExtensionsAsWritten) {
  TempDir dir;
  // None of these files exists, so the extension must be checked before the file is opened;
  // otherwise the message would be the one about opening. The extension is quoted in the case it
  // was written in.
  EXPECT_EQ(MessageOf(dir / "x.pcx"), "Extension de fichier graphique inconnue (.pcx)");
  EXPECT_EQ(MessageOf(dir / "x.PCX"), "Extension de fichier graphique inconnue (.PCX)");
  EXPECT_EQ(MessageOf(dir / "noext"), "Extension de fichier graphique inconnue (.)");
  EXPECT_EQ(MessageOf("/photos.jpg/noext"), "Extension de fichier graphique inconnue (.)");
  EXPECT_EQ(MessageOf(dir / "x.jpg.txt"), "Extension de fichier graphique inconnue (.txt)");
  EXPECT_EQ(PictureExtension("/a.b/c.JPG"), "JPG");
  EXPECT_EQ(PictureExtension("/a.b/c"), "");
  // A name that ends in a dot has an empty extension, the same result as a name without a dot.
  EXPECT_EQ(PictureExtension("trailing."), "");
}

TEST(PictureRegistry, FilesThatCannotBeOpenedAreNamed) {
  TempDir dir;
  const std::string missing = dir / "gone away.jpg";
  EXPECT_EQ(MessageOf(missing), "Impossible d'ouvrir le fichier " + missing);
  const std::string folder = dir / "folder.jpg";
  // On Linux a directory can be opened for reading, so a successful open is not enough to tell
  // that the path is a file.
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  EXPECT_EQ(MessageOf(folder), "Impossible d'ouvrir le fichier " + folder);
  // Opening a FIFO for reading would wait for a writer forever.
  const std::string fifo = dir / "fifo.gif";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(MessageOf(fifo), "Impossible d'ouvrir le fichier " + fifo);
}

TEST(PictureRegistry, ReadsThroughFilesAsThroughMemory) {
  TempDir dir;
  // Noise keeps LZW from shrinking the picture, which would otherwise fit into a single read.
  const std::string big = fixtures::MakeGif({.screenWidth = 900, .screenHeight = 700, .noise = true});
  ASSERT_GT(big.size(), 300000u);  // more than two read chunks
  WriteFile(dir / "big.gif", big);
  EXPECT_EQ(MeasurePicture(dir / "big.gif").height, 700);
  // More than 100000 bytes are left, so the header and many rows are intact and the end is met in
  // the middle of the image data.
  WriteFile(dir / "cut.gif", big.substr(0, big.size() - 200000));
  EXPECT_EQ(MessageOf(dir / "cut.gif"), "Premature end of data");

  const std::string bmp = fixtures::MakeBmp({.width = 1000, .height = 400});
  WriteFile(dir / "big.bmp", bmp);
  EXPECT_EQ(MeasurePicture(dir / "big.bmp").width, 1000);
  // The pixel data is 400 rows of 3000 bytes, and one missing byte at the end is enough to be
  // refused. The BMP reader therefore checks for the whole of the pixels and not just for the
  // header.
  WriteFile(dir / "cut.bmp", bmp.substr(0, bmp.size() - 1));
  EXPECT_EQ(MessageOf(dir / "cut.bmp"), "Erreur de lecture du flux");
}

TEST(PictureHolder, KeepsTheLastRealSize) {
  TempDir dir;
  WriteFile(dir / "a.jpg", fixtures::MakeJpeg({.width = 800, .height = 600}));
  WriteFile(dir / "empty.jpg", "");
  WriteFile(dir / "empty.bmp", "");
  WriteFile(dir / "broken.gif", "GIF89a");
  WriteFile(dir / "zero.gif",
            fixtures::MakeGif({.screenWidth = 0, .screenHeight = 0, .frameWidth = 2, .frameHeight = 2}));

  PictureHolder holder;
  // 41 by 33 is the size before a real one has been loaded. An empty JPEG is accepted but measures
  // 0 by 0, so it leaves this size in place.
  EXPECT_EQ(holder.Width(), 41);
  EXPECT_EQ(holder.Height(), 33);
  holder.LoadFromFile(dir / "empty.jpg");
  EXPECT_EQ(holder.Width(), 41);
  EXPECT_EQ(holder.Height(), 33);

  holder.LoadFromFile(dir / "a.jpg");
  EXPECT_EQ(holder.Width(), 800);
  EXPECT_EQ(holder.Height(), 600);
  // Both load without an error yet give no usable size, so the previous one stays. The GIF has a
  // frame of 2 by 2 on a screen of 0 by 0, which shows that the screen counts and not the frame.
  for (const char* name : {"empty.bmp", "zero.gif"}) {
    holder.LoadFromFile(dir / name);
    EXPECT_EQ(holder.Width(), 800) << name;
    EXPECT_EQ(holder.Height(), 600) << name;
  }
  // A GIF that ends after its signature and two files that do not exist. Here the load throws, and
  // the holder must still have the 800 by 600 it had before the call.
  for (const char* name : {"broken.gif", "missing.jpg", "x.png"}) {
    EXPECT_THROW(holder.LoadFromFile(dir / name), PictureError) << name;
    EXPECT_EQ(holder.Width(), 800) << name;
    EXPECT_EQ(holder.Height(), 600) << name;
  }
}

}  // namespace
}  // namespace kalivue
