// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/MeasurePicture.h"

#include <ctime>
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
  PictureSize size = ReadPictureSize(format, input);
  if (!size.taken.Known()) {
    // A picture that does not say when it was taken: the day it was last
    // written, from the file already open.
    const std::time_t modified = static_cast<std::time_t>(input.Modified());
    std::tm local{};
    if (localtime_r(&modified, &local) != nullptr) size.taken = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
  return size;
}

}  // namespace kalivue
