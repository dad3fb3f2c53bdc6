// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/SrgbConversion.h"

#include <lcms2.h>

#include <cstring>

namespace kalivue {

namespace {

cmsHPROFILE ProfileOf(const ColourDescription& colours) {
  if (!colours.icc.empty()) {
    return cmsOpenProfileFromMem(colours.icc.data(), static_cast<cmsUInt32Number>(colours.icc.size()));
  }
  const cmsCIExyY white = {colours.white[0], colours.white[1], 1.0};
  const cmsCIExyYTRIPLE primaries = {{colours.red[0], colours.red[1], 1.0},
                                     {colours.green[0], colours.green[1], 1.0},
                                     {colours.blue[0], colours.blue[1], 1.0}};
  cmsToneCurve* curve = nullptr;
  if (colours.gamma > 0) {
    curve = cmsBuildGamma(nullptr, colours.gamma);
  } else {
    const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
  }
  if (curve == nullptr) return nullptr;
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  return profile;
}

// Cameras embed sRGB's own profile in most photos: converting with it would
// cost a pass over the picture and change nothing.
bool NamedSrgb(cmsHPROFILE profile) {
  char name[64] = {};
  cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", name, sizeof name);
  return std::strncmp(name, "sRGB", 4) == 0;
}

}  // namespace

void SrgbConversion::Deleter::operator()(void* transform) const {
  cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform));
}

SrgbConversion::SrgbConversion(const ColourDescription& colours) {
  if (colours.Empty()) return;
  cmsHPROFILE source = ProfileOf(colours);
  if (source == nullptr) return;
  if (cmsGetColorSpace(source) == cmsSigRgbData && !NamedSrgb(source)) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // QImage's RGB32 is B, G, R, X in memory on the little-endian machines we
    // build for; converted in place, the fourth byte is left as it is. No
    // cache of the last pixel: photos seldom repeat one.
    cmsHTRANSFORM transform =
        cmsCreateTransform(source, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    cmsCloseProfile(srgb);
    if (transform != nullptr) transform_.reset(transform, Deleter());
  }
  cmsCloseProfile(source);
}

void SrgbConversion::Apply(QImage* image) const {
  if (!transform_ || image->isNull() || image->depth() != 32) return;
  const auto transform = static_cast<cmsHTRANSFORM>(transform_.get());
  const auto stride = static_cast<cmsUInt32Number>(image->bytesPerLine());
  uchar* bits = image->bits();
  cmsDoTransformLineStride(transform, bits, bits, static_cast<cmsUInt32Number>(image->width()),
                           static_cast<cmsUInt32Number>(image->height()), stride, stride, 0, 0);
}

}  // namespace kalivue
