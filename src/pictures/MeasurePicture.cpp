// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/MeasurePicture.h"

#include <ctime>
#include <optional>

#include "pictures/ClipFormat.h"
#include "pictures/MotionPhoto.h"

namespace kalivue {

namespace {

// The day a file was last written, for what does not say when it was taken.
DateTaken ModifiedDay(const FileInput& input) {
  const std::time_t modified = static_cast<std::time_t>(input.Modified());
  std::tm local{};
  if (localtime_r(&modified, &local) == nullptr) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

PictureSize MeasureClipSlide(const std::string& path) {
  FileInput input = OpenPictureFile(path);
  const ClipHeader header = ReadClipHeader(input, path);
  PictureSize size(header.width, header.height, ModifiedDay(input));
  size.motion = {SlideMotion::Kind::Clip, path, header.durationMs};
  return size;
}

// What moves with a still: the clip its JPEG carries, else a Live Photo's
// clip beside it. Ordinary stills cost a look at their first bytes (JPEG)
// and a few stats.
SlideMotion StillMotion(const std::string& path, const PictureFormat& format, FileInput& input) {
  if (format.name == "jpeg") {
    if (const auto embedded = LocateMotionPhoto(input)) {
      std::int64_t durationMs = -1;
      try {
        durationMs = MeasureEmbeddedClip(input, *embedded).durationMs;
      } catch (const PictureError&) {
      }
      return {SlideMotion::Kind::MotionPhoto, path, durationMs};
    }
  }
  std::string clip = LivePhotoClipOf(path);
  if (clip.empty()) return {};
  std::int64_t durationMs = -1;
  try {
    durationMs = MeasureClip(clip).durationMs;
  } catch (const PictureError&) {
  }
  return {SlideMotion::Kind::LivePhoto, std::move(clip), durationMs};
}

}  // namespace

PictureSize ReadPictureSize(const PictureFormat& format, ByteInput& input) { return format.uprightSize(input); }

FileInput OpenPictureFile(const std::string& path) {
  std::optional<FileInput> input = FileInput::Open(path);
  if (!input) throw PictureError("Impossible d'ouvrir le fichier " + path);
  return std::move(*input);
}

PictureSize MeasurePicture(const std::string& path) {
  if (IsClipPath(path)) return MeasureClipSlide(path);
  const PictureFormat& format = PictureFormatFor(path);
  FileInput input = OpenPictureFile(path);
  PictureSize size = ReadPictureSize(format, input);
  // A picture that does not say when it was taken: the day it was last
  // written, from the file already open.
  if (!size.taken.Known()) size.taken = ModifiedDay(input);
  size.motion = StillMotion(path, format, input);
  return size;
}

}  // namespace kalivue
