#include "pictures/MeasurePicture.h"

#include <optional>

#include "pictures/Bmp.h"
#include "pictures/Gif.h"
#include "pictures/Jpeg.h"

namespace kalivue {

PictureSize ReadPictureSize(PictureFormat format, ByteInput& input) {
  switch (format) {
    case PictureFormat::kBmp: return ReadBmpSize(input);
    case PictureFormat::kGif: return ReadGifSize(input);
    case PictureFormat::kJpeg: return ReadJpegSize(input);
  }
  return {};
}

FileInput OpenPictureFile(const std::string& path) {
  std::optional<FileInput> input = FileInput::Open(path);
  if (!input) throw PictureError("Impossible d'ouvrir le fichier " + path);
  return std::move(*input);
}

PictureSize MeasurePicture(const std::string& path) {
  const PictureFormat format = PictureFormatFor(path);
  FileInput input = OpenPictureFile(path);
  return ReadPictureSize(format, input);
}

}  // namespace kalivue
