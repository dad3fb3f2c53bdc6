// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/Heif.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pictures/ExifOrientation.h"
#include "pictures/HeifCanvas.h"
#include "pictures/PictureLimits.h"
#include "pictures/RandomAccess.h"
#include "pictures/Resample.h"
#include "pictures/SrgbConversion.h"

namespace kalivue {

namespace {

// Reads the size, date and pixels of HEIF and AVIF pictures through libheif. The size readers and
// the decoder share Open(), which connects the input to libheif's reader callbacks, takes the
// primary picture and applies the size limits before any pixel is decoded. Decoding then runs on
// the whole picture, whose rows go through a resampler into an image of the target size, and
// colours are converted last. The libheif objects are held by owners that release them on each
// return or throw.
struct ContextDeleter {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct NclxDeleter {
  void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

// Whether the "ftyp" box at the start names one of `brands` as its major or
// a compatible brand.
bool NamesBrand(std::span<const unsigned char> head, std::initializer_list<std::string_view> brands) {
  // Sixteen bytes cover the box size, its type, the major brand and the minor version, so the
  // reads at fixed places below stay in bounds.
  if (head.size() < 16 || std::memcmp(head.data() + 4, "ftyp", 4) != 0) return false;
  const std::size_t boxSize =
      std::size_t{head[0]} << 24 | std::size_t{head[1]} << 16 | std::size_t{head[2]} << 8 | std::size_t{head[3]};
  // The box may be longer than the bytes at hand, or the reverse: the shorter one bounds the list.
  // With a box of 28 bytes and a head of 64, the brands at 16, 20 and 24 are compared.
  const std::size_t end = std::min(boxSize, head.size());
  const auto named = [&](std::size_t at) {
    const std::string_view brand(reinterpret_cast<const char*>(head.data() + at), 4);
    return std::ranges::find(brands, brand) != brands.end();
  };
  if (named(8)) return true;
  // Compatible brands start at 16, because bytes 12 to 15 hold the minor version and not a brand.
  for (std::size_t at = 16; at + 4 <= end; at += 4) {
    if (named(at)) return true;
  }
  return false;
}

// libheif reads through these where the bytes lie.
int64_t PositionOf(void* bytes) { return static_cast<int64_t>(static_cast<RandomAccess*>(bytes)->Position()); }
int ReadBytes(void* into, size_t size, void* bytes) {
  // A partial read counts as a failure, since libheif asks for exactly `size` bytes.
  return static_cast<RandomAccess*>(bytes)->Read(into, size) == size ? 0 : -1;
}
int SeekTo(int64_t position, void* bytes) {
  return position >= 0 && static_cast<RandomAccess*>(bytes)->Seek(static_cast<std::uint64_t>(position)) ? 0 : -1;
}
heif_reader_grow_status GrowTo(int64_t size, void* bytes) {
  // The whole file is already there, so nothing is waited for: a size is either reached now or
  // lies past the end.
  return size >= 0 && static_cast<std::uint64_t>(size) <= static_cast<RandomAccess*>(bytes)->Size()
             ? heif_reader_grow_status_size_reached
             : heif_reader_grow_status_size_beyond_eof;
}
constexpr heif_reader kReader = {1, PositionOf, ReadBytes, SeekTo, GrowTo};

// A file opened by libheif with its primary picture.
struct HeifFile {
  // Declared first so that it is destroyed last: the handle goes, then the context, then the bytes
  // they read from.
  std::optional<RandomAccess> bytes;  // libheif reads them as long as the context lives
  std::unique_ptr<heif_context, ContextDeleter> context;
  std::unique_ptr<heif_image_handle, HandleDeleter> primary;
  int width = 0;   // upright
  int height = 0;  // upright
};

void Open(HeifFile* file, ByteInput& input, const char* badFile) {
  // The context is given the address of this object below, so it must be in place first and the
  // HeifFile must not be moved or refilled afterwards.
  file->bytes.emplace(input);
  file->context.reset(heif_context_alloc());
  if (!file->context) throw PictureError(badFile);
  if (heif_context_read_from_reader(file->context.get(), &kReader, &*file->bytes, nullptr).code != heif_error_Ok) {
    throw PictureError(badFile);
  }
  heif_image_handle* primary = nullptr;
  if (heif_context_get_primary_image_handle(file->context.get(), &primary).code != heif_error_Ok) {
    throw PictureError(badFile);
  }
  file->primary.reset(primary);
  // libheif gives the size with the container's rotation already applied.
  file->width = heif_image_handle_get_width(primary);
  file->height = heif_image_handle_get_height(primary);
  CheckPixelBudget(file->width, file->height);
  // This reads through the same RandomAccess as libheif and puts the position back when the check
  // passes, so libheif's later reads are not disturbed.
  CheckHeifCanvases(*file->bytes, badFile);
}

// The day the primary picture's EXIF block says it was taken. The block
// starts with the big-endian offset of its TIFF header past those 4 bytes.
DateTaken DateTakenOf(heif_image_handle* handle) {
  heif_item_id id = 0;
  // At most one ID is asked for, so a file with several EXIF blocks gives its first and one with
  // none gives an empty date.
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1) return {};
  std::vector<unsigned char> block(heif_image_handle_get_metadata_size(handle, id));
  if (block.size() < 4 || heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok) return {};
  const std::size_t offset =
      std::size_t{block[0]} << 24 | std::size_t{block[1]} << 16 | std::size_t{block[2]} << 8 | std::size_t{block[3]};
  // Subtracting on this side cannot wrap, as the block has at least 4 bytes, whereas adding 4 to
  // the offset could on a 32-bit size_t. An offset of 6 in a block of 100 bytes passes and the
  // TIFF header is read from byte 10.
  if (offset > block.size() - 4) return {};
  return ReadExifDataDate(std::span<const unsigned char>(block).subspan(4 + offset));
}

PictureSize ReadSize(ByteInput& input, const char* badFile) {
  HeifFile file;
  Open(&file, input, badFile);
  return {file.width, file.height, DateTakenOf(file.primary.get())};
}

ColourDescription ColoursOf(heif_image_handle* handle) {
  ColourDescription colours;
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
  // An ICC profile wins: the nclx description is not looked at when one is announced, even if
  // reading it fails.
  if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
    colours.icc.resize(heif_image_handle_get_raw_color_profile_size(handle));
    if (colours.icc.empty() ||
        heif_image_handle_get_raw_color_profile(handle, colours.icc.data()).code != heif_error_Ok) {
      // A failed read may leave the buffer partly filled, so it is emptied rather than used as a
      // profile.
      colours.icc.clear();
    }
    return colours;
  }
  heif_color_profile_nclx* raw = nullptr;
  const heif_error error = heif_image_handle_get_nclx_color_profile(handle, &raw);
  // libheif may hand a description over with an error too: it is freed.
  const std::unique_ptr<heif_color_profile_nclx, NclxDeleter> nclx(raw);
  if (error.code != heif_error_Ok || !nclx) return colours;
  // BT.709 primaries or none said are sRGB's; other primaries (Display P3,
  // BT.2020) are converted. PQ and HLG are drawn on sRGB's curve: no tone
  // mapping here.
  const int primaries = nclx->color_primaries;
  const bool srgbPrimaries =
      primaries == heif_color_primaries_ITU_R_BT_709_5 || primaries == heif_color_primaries_unspecified;
  // Only plain power curves set a gamma; other transfers keep the default of ColourDescription.
  switch (nclx->transfer_characteristics) {
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M: colours.gamma = 2.2; break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G: colours.gamma = 2.8; break;
    case heif_transfer_characteristic_linear: colours.gamma = 1.0; break;
    default: break;
  }
  if (!srgbPrimaries) {
    colours.hasPrimaries = true;
    colours.red[0] = nclx->color_primary_red_x;
    colours.red[1] = nclx->color_primary_red_y;
    colours.green[0] = nclx->color_primary_green_x;
    colours.green[1] = nclx->color_primary_green_y;
    colours.blue[0] = nclx->color_primary_blue_x;
    colours.blue[1] = nclx->color_primary_blue_y;
    colours.white[0] = nclx->color_primary_white_x;
    colours.white[1] = nclx->color_primary_white_y;
  }
  return colours;
}

}  // namespace

bool SniffAvif(std::span<const unsigned char> head) { return NamesBrand(head, {"avif", "avis"}); }

// A file that lists both avif and mif1 satisfies this test and SniffAvif, so the order in which a
// caller asks decides its format.
bool SniffHeif(std::span<const unsigned char> head) {
  return NamesBrand(head, {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"});
}

PictureSize ReadHeifSize(ByteInput& input) { return ReadSize(input, "Image HEIF incorrecte"); }
PictureSize ReadAvifSize(ByteInput& input) { return ReadSize(input, "Image AVIF incorrecte"); }

// A file that cannot be opened or exceeds a limit throws from Open(), while a cancelled or failed
// decoding returns an empty picture.
DecodedPicture DecodeHeif(ByteInput& input, QSize target, const std::atomic<bool>* cancel) {
  HeifFile file;
  Open(&file, input, "Image HEIF incorrecte");
  if (Cancelled(cancel)) return {};
  const bool alpha = heif_image_handle_has_alpha_channel(file.primary.get()) != 0;
  heif_image* decoded = nullptr;
  // The default options apply the rotation and the mirror.
  if (heif_decode_image(file.primary.get(), &decoded, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
          .code != heif_error_Ok) {
    return {};
  }
  const std::unique_ptr<heif_image, ImageDeleter> image(decoded);
  // The rows are walked by the decoded image's own size, not by the one the handle announced.
  const int width = heif_image_get_width(decoded, heif_channel_interleaved);
  const int height = heif_image_get_height(decoded, heif_channel_interleaved);
  int stride = 0;
  const uint8_t* pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
  if (pixels == nullptr || width <= 0 || height <= 0) return {};
  QImage out = BlackImage(target.width(), target.height());
  if (out.isNull()) return {};
  RowResampler resampler(width, height, &out);
  std::vector<uint32_t> row(static_cast<std::size_t>(width));
  const int step = alpha ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    // Cancelling takes effect between rows here; the libheif call above runs to its end once
    // started.
    if (Cancelled(cancel)) return {};
    // Rows may be padded, so each start comes from the stride and not from where the last row
    // ended. The product is widened first to keep a large image from overflowing int.
    const uint8_t* p = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    if (alpha) {
      for (auto& pixel : row) pixel = OverBlack(p[0], p[1], p[2], p[3]), p += step;
    } else {
      // Bytes 12, 34, 56 in hexadecimal become 0xff123456: opaque, with red in the high colour
      // byte.
      for (auto& pixel : row) pixel = 0xff000000u | p[0] << 16 | p[1] << 8 | p[2], p += step;
    }
    resampler.PushRow(row.data());
  }
  resampler.Finish();
  // Converting after the reduction costs one pass over the target's pixels instead of the
  // source's, and it needs the finished image, so Finish() comes first.
  SrgbConversion(ColoursOf(file.primary.get())).Apply(&out);
  DecodedPicture picture;
  picture.image = std::move(out);
  return picture;
}

}  // namespace kalivue
