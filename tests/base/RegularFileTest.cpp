// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "PictureFixtures.h"
#include "TempDir.h"
#include "base/RegularFile.h"

namespace kalivue {
namespace {

// A refusal's error is an errno value, and OpenFailed() tells where it arose. A missing file, or a
// symlink under O_NOFOLLOW, makes open(2) itself fail. A directory opened for reading passes
// open(2), so its EISDIR has to come from a look at the file type afterwards.
TEST(RegularFile, OpensOnlyARegularFileAndNeverWaitsOnAnotherKind) {
  testing::TempDir dir;
  const std::string file = dir / "notes.txt";
  fixtures::WriteFile(file, "twelve bytes");
  const std::string fifo = dir / "pipe.jpg";
  // A plain blocking open for reading would wait here until a writer came, so a wrong open hangs
  // the test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = dir / "link.htm";
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);

  const struct {
    std::string path;
    int flags;
    int error;
    bool openFailed;
  } cases[] = {
      {file, O_RDONLY, 0, false},
      {fifo, O_RDONLY, EINVAL, false},  // a FIFO without a writer: returns at once
      {fifo, O_WRONLY, ENXIO, true},    // and without a reader
      {dir.path(), O_RDONLY, EISDIR, false},
      {dir / "missing.jpg", O_RDONLY, ENOENT, true},
      {link, O_RDONLY | O_NOFOLLOW, ELOOP, true},
      {link, O_RDONLY, 0, false},
  };
  for (const auto& c : cases) {
    const RegularFile opened = RegularFile::Open(c.path, c.flags);
    EXPECT_EQ(opened.IsOpen(), c.error == 0) << c.path;
    EXPECT_EQ(opened.Error(), c.error) << c.path;
    EXPECT_EQ(opened.OpenFailed(), c.openFailed) << c.path;
  }
}

TEST(RegularFile, ReadsWhatTheFileHoldsAndClosesItsDescriptor) {
  testing::TempDir dir;
  const std::string path = dir / "a.bmp";
  fixtures::WriteFile(path, "twelve bytes");
  RegularFile file = RegularFile::Open(path, O_RDONLY);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Size(), 12u);
  char buffer[32];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 12);
  EXPECT_EQ(std::string(buffer, 12), "twelve bytes");
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);

  // The number is kept because both objects give up the descriptor. F_GETFD returns -1 on a closed
  // number; nothing may open a file before that check, as the system hands the lowest free number
  // out again.
  const int fd = file.Descriptor();
  RegularFile moved = std::move(file);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(moved.Descriptor(), fd);
  { const RegularFile gone = std::move(moved); }
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

}  // namespace
}  // namespace kalivue
