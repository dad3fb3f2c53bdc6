// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/Jxl.h"

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <sys/mman.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "pictures/PictureLimits.h"
#include "pictures/Resample.h"
#include "pictures/SrgbConversion.h"

namespace kalivue {

namespace {

constexpr const char* kBadJxl = "Image JPEG XL incorrecte";

// The upright size from basic information, checked against the budget.
QSize UprightOf(const JxlBasicInfo& info) {
  CheckPixelBudget(info.xsize, info.ysize);
  const QSize stored(static_cast<int>(info.xsize), static_cast<int>(info.ysize));
  return info.orientation >= JXL_ORIENT_TRANSPOSE ? stored.transposed() : stored;
}

// Colours stored as XYB come out in whichever encoding is asked for: sRGB
// spares the conversion after the reduction, and libjxl makes it for less
// than most. Not for HDR, which libjxl would clip to sRGB where the
// profile's conversion maps it.
void PreferSrgb(JxlDecoder* decoder) {
  JxlColorEncoding original;
  if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &original) ==
          JXL_DEC_SUCCESS &&
      (original.transfer_function == JXL_TRANSFER_FUNCTION_PQ ||
       original.transfer_function == JXL_TRANSFER_FUNCTION_HLG)) {
    return;
  }
  JxlColorEncoding srgb = {};
  srgb.color_space = JXL_COLOR_SPACE_RGB;
  srgb.white_point = JXL_WHITE_POINT_D65;
  srgb.primaries = JXL_PRIMARIES_SRGB;
  srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
  srgb.rendering_intent = JXL_RENDERING_INTENT_RELATIVE;
  JxlDecoderSetPreferredColorProfile(decoder, &srgb);
}

struct FreeBytes {
  void operator()(uint8_t* bytes) const { std::free(bytes); }
};
using Bytes = std::unique_ptr<uint8_t[], FreeBytes>;

// Room for the decoded picture, not cleared: libjxl writes every byte. Tens
// of megabytes touched once cost the kernel a fault for each 4 KB page,
// nearly a fifth of the decode on a busy machine: on huge pages, where the
// system grants them on request, it takes one fault per 2 MB.
Bytes PixelRoom(std::size_t size) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (size < kHugePage) return Bytes(static_cast<uint8_t*>(std::malloc(size)));
  const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  Bytes bytes(static_cast<uint8_t*>(std::aligned_alloc(kHugePage, rounded)));
#ifdef MADV_HUGEPAGE
  if (bytes) madvise(bytes.get(), rounded, MADV_HUGEPAGE);
#endif
  return bytes;
}

// Feeds the decoder the input's chunks, keeping what it has not used yet.
class JxlFeed {
 public:
  JxlFeed(JxlDecoder* decoder, ByteInput& input) : decoder_(decoder), input_(input) {}

  // The decoder's next event, reading more input while it needs it.
  JxlDecoderStatus Next() {
    for (;;) {
      const JxlDecoderStatus status = JxlDecoderProcessInput(decoder_);
      if (status != JXL_DEC_NEED_MORE_INPUT) return status;
      if (!More()) return JXL_DEC_ERROR;
    }
  }

 private:
  bool More() {
    const std::size_t unused = JxlDecoderReleaseInput(decoder_);
    held_.erase(held_.begin(), held_.end() - static_cast<std::ptrdiff_t>(unused));
    const auto chunk = input_.Available();
    if (chunk.empty()) return false;
    if (chunk.size() > kWholeFileCap - held_.size()) throw PictureError("Fichier image trop volumineux");
    held_.insert(held_.end(), chunk.begin(), chunk.end());
    input_.Consume(chunk.size());
    return JxlDecoderSetInput(decoder_, held_.data(), held_.size()) == JXL_DEC_SUCCESS;
  }

  JxlDecoder* decoder_;
  ByteInput& input_;
  std::vector<unsigned char> held_;
};

}  // namespace

bool SniffJxl(std::span<const unsigned char> head) {
  const JxlSignature signature = JxlSignatureCheck(head.data(), head.size());
  return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

PictureSize ReadJxlSize(ByteInput& input) {
  const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
  if (!decoder || JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO) != JXL_DEC_SUCCESS) {
    throw PictureError(kBadJxl);
  }
  JxlFeed feed(decoder.get(), input);
  JxlBasicInfo info;
  if (feed.Next() != JXL_DEC_BASIC_INFO || JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) {
    throw PictureError(kBadJxl);
  }
  const QSize upright = UprightOf(info);
  return {upright.width(), upright.height()};
}

DecodedPicture DecodeJxl(ByteInput& input, QSize target, const std::atomic<bool>* cancel) {
  const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
  if (!decoder || JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                                               JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS) {
    return {};
  }
  JxlFeed feed(decoder.get(), input);
  JxlPixelFormat format = {4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  QSize upright;
  bool xyb = false;
  ColourDescription colours;
  Bytes pixels;
  for (;;) {
    if (Cancelled(cancel)) return {};
    const JxlDecoderStatus status = feed.Next();
    if (status == JXL_DEC_BASIC_INFO) {
      JxlBasicInfo info;
      if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) return {};
      upright = UprightOf(info);
      // Without alpha, three channels: a quarter less to write and read.
      if (info.alpha_bits == 0) format.num_channels = 3;
      xyb = !info.uses_original_profile && info.num_color_channels == 3;
    } else if (status == JXL_DEC_COLOR_ENCODING) {
      if (xyb) PreferSrgb(decoder.get());
      // Pixels already in sRGB need no conversion.
      JxlColorEncoding encoding;
      if (JxlDecoderGetColorAsEncodedProfile(decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) ==
              JXL_DEC_SUCCESS &&
          encoding.color_space == JXL_COLOR_SPACE_RGB && encoding.white_point == JXL_WHITE_POINT_D65 &&
          encoding.primaries == JXL_PRIMARIES_SRGB && encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB) {
        continue;
      }
      std::size_t size = 0;
      if (JxlDecoderGetICCProfileSize(decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) ==
              JXL_DEC_SUCCESS &&
          size > 0) {
        colours.icc.resize(size);
        if (JxlDecoderGetColorAsICCProfile(decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, colours.icc.data(),
                                           size) != JXL_DEC_SUCCESS) {
          colours.icc.clear();
        }
      }
    } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      std::size_t size = 0;
      if (upright.isEmpty() || JxlDecoderImageOutBufferSize(decoder.get(), &format, &size) != JXL_DEC_SUCCESS ||
          size != static_cast<std::size_t>(upright.width()) * upright.height() * format.num_channels) {
        return {};
      }
      pixels = PixelRoom(size);
      if (!pixels || JxlDecoderSetImageOutBuffer(decoder.get(), &format, pixels.get(), size) != JXL_DEC_SUCCESS)
        return {};
    } else if (status == JXL_DEC_FULL_IMAGE) {
      break;
    } else {
      return {};
    }
  }
  QImage out = BlackImage(target.width(), target.height());
  if (out.isNull()) return {};
  RowResampler resampler(upright.width(), upright.height(), &out);
  std::vector<uint32_t> row(format.num_channels == 4 ? static_cast<std::size_t>(upright.width()) : 0);
  for (int y = 0; y < upright.height(); ++y) {
    const std::size_t step = format.num_channels;
    const uint8_t* p = pixels.get() + static_cast<std::size_t>(y) * upright.width() * step;
    if (step == 3) {
      resampler.PushRgbRow(p);
      continue;
    }
    for (auto& pixel : row) pixel = OverBlack(p[0], p[1], p[2], p[3]), p += step;
    resampler.PushRow(row.data());
  }
  resampler.Finish();
  SrgbConversion(colours).Apply(&out);
  DecodedPicture picture;
  picture.image = std::move(out);
  return picture;
}

}  // namespace kalivue
