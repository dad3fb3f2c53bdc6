// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/PictureLimits.h"

#include <string>

#include "pictures/Picture.h"

namespace kalivue {

// Bounds what a picture may cost in memory, by pixel count and by bytes read, and makes the
// canvas.
void CheckPixelBudget(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) throw PictureError("Image de taille nulle");
  // Dividing avoids overflowing width * height: for height 8736 the quotient is 15363, so width
  // 11648 passes.
  if (width > kPixelBudget / height) {
    throw PictureError("Image trop grande (" + std::to_string(width) + " x " + std::to_string(height) + ")");
  }
}

std::vector<unsigned char> ReadWholeFile(ByteInput& input) {
  std::vector<unsigned char> bytes;
  for (auto chunk = input.Available(); !chunk.empty(); chunk = input.Available()) {
    // `bytes` never grows past the cap, so this subtraction cannot wrap.
    if (chunk.size() > kWholeFileCap - bytes.size()) throw PictureError("Fichier image trop volumineux");
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    input.Consume(chunk.size());
  }
  return bytes;
}

QImage BlackImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  if (!image.isNull()) image.fill(Qt::black);
  return image;
}

}  // namespace kalivue
