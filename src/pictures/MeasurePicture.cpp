#include "pictures/MeasurePicture.h"

#include <optional>

namespace kalivue {

PictureSize ReadPictureSize(const PictureFormat& format, ByteInput& input) { return format.uprightSize(input); }

FileInput OpenPictureFile(const std::string& path) {
  std::optional<FileInput> input = FileInput::Open(path);
  if (!input) throw PictureError("Impossible d'ouvrir le fichier " + path);
  return std::move(*input);
}

PictureSize MeasurePicture(const std::string& path) {
  const PictureFormat& format = PictureFormatFor(path);
  FileInput input = OpenPictureFile(path);
  return ReadPictureSize(format, input);
}

}  // namespace kalivue
