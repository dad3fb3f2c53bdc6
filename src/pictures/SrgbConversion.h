// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <vector>

#include <QImage>

namespace kalivue {

// What a picture says of its colours. Empty means sRGB, or nothing said:
// the pixels are drawn as they are.
struct ColourDescription {
  std::vector<unsigned char> icc;  // an embedded ICC profile; wins over the rest
  // Chromaticities (x, y) of red, green, blue and white, when given.
  bool hasPrimaries = false;
  double red[2] = {0.64, 0.33}, green[2] = {0.30, 0.60}, blue[2] = {0.15, 0.06}, white[2] = {0.3127, 0.3290};
  // The exponent that turns stored values into light; 0 for sRGB's curve.
  double gamma = 0;

  bool Empty() const { return icc.empty() && !hasPrimaries && gamma == 0; }
};

// A Little CMS transform from a picture's colours to sRGB, made once per
// picture and applied to its frames. Does nothing for an empty description,
// a profile Little CMS cannot read, or one that is not RGB (grey and CMYK
// pictures are drawn as stored). One thread at a time.
class SrgbConversion {
 public:
  SrgbConversion() = default;
  explicit SrgbConversion(const ColourDescription& colours);

  bool Active() const { return transform_ != nullptr; }
  // Converts an RGB32 or ARGB32 image in place.
  void Apply(QImage* image) const;

 private:
  struct Deleter {
    void operator()(void* transform) const;
  };
  std::shared_ptr<void> transform_;
};

}  // namespace kalivue
