#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "pictures/PictureHolder.h"
#include "pictures/PictureReaders.h"

namespace kalivue {

std::string_view PictureExtension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

PictureKind PictureKindFor(std::string_view path) {
  const std::string_view extension = PictureExtension(path);
  if (SameIgnoringCase(extension, "bmp")) return PictureKind::Bmp;
  if (SameIgnoringCase(extension, "gif")) return PictureKind::Gif;
  if (SameIgnoringCase(extension, "jpg") || SameIgnoringCase(extension, "jpeg")) return PictureKind::Jpeg;
  throw PictureError("Extension de fichier graphique inconnue (." + std::string(extension) + ")");
}

PictureSize ReadPictureSize(PictureKind kind, ByteSource& source) {
  switch (kind) {
    case PictureKind::Bmp: return ReadBmpSize(source);
    case PictureKind::Gif: return ReadGifSize(source);
    case PictureKind::Jpeg: return ReadJpegSize(source);
  }
  return {};
}

FileSource OpenPictureFile(const std::string& path) {
  const std::string message = "Impossible d'ouvrir le fichier " + path;
  int fd;
  do {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw PictureError(message);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw PictureError(message);
  }
  // O_NONBLOCK has no effect on a regular file: it can stay set.
  return FileSource(fd, static_cast<std::size_t>(st.st_size));
}

PictureSize MeasurePicture(const std::string& path) {
  const PictureKind kind = PictureKindFor(path);
  FileSource source = OpenPictureFile(path);
  return ReadPictureSize(kind, source);
}

void PictureHolder::LoadFromFile(const std::string& path) {
  const PictureSize size = MeasurePicture(path);
  if (size.width > 0 && size.height > 0) {
    width_ = size.width;
    height_ = size.height;
  }
}

}  // namespace kalivue
