// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/Apng.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "pictures/Gif.h"
#include "pictures/PictureLimits.h"
#include "pictures/PngPixels.h"
#include "pictures/Resample.h"
#include "pictures/UprightImage.h"

namespace kalivue {

namespace {

// Plays an animated PNG by rebuilding its frames on a canvas. Parse walks the chunks once and
// notes, as spans into the file's bytes, the header, the chunks shared by the frames and the pixel
// data of each frame. NextFrame then undoes the previous frame as its disposal asks, wraps the
// next one's data as a small PNG for ReadPngPixels, blends it in, and has the changed area reduced
// to the target size, turned and converted. The canvas, the saved region and the reduced image
// carry over from call to call, so frames must be taken in order.
constexpr std::size_t kSignatureSize = 8;

std::uint32_t Big32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint16_t Big16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

void PutBig32(std::vector<unsigned char>* out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<unsigned char>(v >> shift));
}

// Calls `chunk(type, payload, whole)` for each complete chunk from the
// signature on, until it returns false or the bytes end.
template <typename Visit>
void EachChunk(std::span<const unsigned char> bytes, Visit chunk) {
  // The 12 bytes are a chunk's length, type and CRC, the least it can take. The length is compared
  // with what remains, not added to the position first, so a huge value cannot wrap past the
  // check. The CRC is not looked at here.
  for (std::size_t at = kSignatureSize; at + 12 <= bytes.size();) {
    const std::uint32_t length = Big32(&bytes[at]);
    if (length > bytes.size() - at - 12) return;
    const std::string_view type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    if (!chunk(type, bytes.subspan(at + 8, length), bytes.subspan(at, length + 12))) return;
    at += length + 12;
  }
}

struct FrameControl {
  std::uint32_t width = 0, height = 0, x = 0, y = 0;
  int delayMs = 0;
  std::uint8_t dispose = 0;  // 0 none, 1 to transparent, 2 to the previous canvas
  std::uint8_t blend = 0;    // 0 replaces, 1 over
};

struct Frame {
  FrameControl control;
  std::vector<std::span<const unsigned char>> data;  // IDAT or fdAT payloads, without fdAT's number
};

struct ApngFile {
  std::uint32_t width = 0, height = 0;
  std::span<const unsigned char> header;               // IHDR's payload
  std::vector<std::span<const unsigned char>> before;  // other chunks before the pixels, whole
  int plays = 0;
  std::vector<Frame> frames;
};

int DelayMs(std::uint16_t numerator, std::uint16_t denominator) {
  // The delay is a fraction of a second, with a zero denominator read as 100: 3/100 gives 30 ms
  // and 5/0 gives 50 ms. The largest product, 65535 * 1000, still fits an int. Results of 10 ms or
  // less, such as 1/100, take the delay that GifDelayMs gives for 0.
  const int ms = numerator * 1000 / (denominator == 0 ? 100 : denominator);
  return ms <= 10 ? GifDelayMs(0) : ms;
}

// Collects the file's parts into spans that stay bound to `bytes`. The frames are those the fcTL
// chunks open: the count stated in acTL is not used. False when the header is missing, the canvas
// is empty or some frame with data reaches outside it.
bool Parse(std::span<const unsigned char> bytes, ApngFile* file) {
  bool pixelsBegun = false;
  EachChunk(bytes, [&](std::string_view type, std::span<const unsigned char> payload, auto whole) {
    if (type == "IHDR" && payload.size() == 13 && file->header.empty()) {
      file->header = payload;
      file->width = Big32(&payload[0]);
      file->height = Big32(&payload[4]);
    } else if (type == "acTL" && payload.size() == 8) {
      // The play count is capped at 2^20, so that it fits an int whatever the file says.
      file->plays = static_cast<int>(std::min<std::uint32_t>(Big32(&payload[4]), 1u << 20));
    } else if (type == "fcTL" && payload.size() == 26) {
      FrameControl c;
      c.width = Big32(&payload[4]);
      c.height = Big32(&payload[8]);
      c.x = Big32(&payload[12]);
      c.y = Big32(&payload[16]);
      c.delayMs = DelayMs(Big16(&payload[20]), Big16(&payload[22]));
      c.dispose = payload[24];
      c.blend = payload[25];
      file->frames.push_back({c, {}});
    } else if (type == "IDAT") {
      // An IDAT before any fcTL is a still picture outside the animation.
      if (!file->frames.empty() && file->frames.size() == 1) file->frames.back().data.push_back(payload);
      pixelsBegun = true;
    } else if (type == "fdAT" && payload.size() > 4 && !file->frames.empty()) {
      // The first 4 bytes are the chunk's sequence number, which is not part of the compressed
      // data. Frames follow the order of the chunks in the file.
      file->frames.back().data.push_back(payload.subspan(4));
    } else if (type == "IEND") {
      return false;
    } else if (!pixelsBegun && type != "acTL" && type != "fcTL") {
      // Kept whole, with length and CRC, since FramePng copies them as they are into each frame's
      // PNG. A palette or transparency chunk must come along there or the frame's pixels could not
      // be read.
      file->before.push_back(whole);
    }
    return true;
  });
  // A frame control without data has nothing to draw. Dropping it here also keeps it out of
  // DecodeApng's count of frames.
  std::erase_if(file->frames, [](const Frame& f) { return f.data.empty(); });
  // Each frame within the canvas, whatever order the chunks came in.
  const auto outside = [file](const Frame& frame) {
    // The offsets are tested before they are subtracted, so the unsigned differences cannot wrap.
    // On a canvas 100 wide, a frame at x 60 may be 40 wide; one of 50 is outside.
    const FrameControl& c = frame.control;
    return c.width == 0 || c.height == 0 || c.x > file->width || c.y > file->height || c.width > file->width - c.x ||
           c.height > file->height - c.y;
  };
  return std::none_of(file->frames.begin(), file->frames.end(), outside) && !file->header.empty() && file->width > 0 &&
         file->height > 0;
}

void PutChunk(std::vector<unsigned char>* out, std::string_view type, std::span<const unsigned char> payload) {
  PutBig32(out, static_cast<std::uint32_t>(payload.size()));
  const std::size_t start = out->size();
  out->insert(out->end(), type.begin(), type.end());
  out->insert(out->end(), payload.begin(), payload.end());
  // The CRC covers the type and the payload but not the length, hence `start` is taken after the
  // length is written.
  PutBig32(out, static_cast<std::uint32_t>(crc32(0, out->data() + start, static_cast<uInt>(out->size() - start))));
}

// One frame's data as a PNG of its own, for libpng.
std::vector<unsigned char> FramePng(const ApngFile& file, const Frame& frame) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<unsigned char> out(kSignature, kSignature + 8);
  std::vector<unsigned char> header(file.header.begin(), file.header.end());
  // Only the size in the header changes, most significant byte first: a width of 300 becomes 0, 0,
  // 1, 44. Bit depth, colour type and interlacing stay those of the file.
  for (int i = 0; i < 4; ++i) {
    header[static_cast<std::size_t>(i)] = static_cast<unsigned char>(frame.control.width >> (24 - 8 * i));
    header[static_cast<std::size_t>(4 + i)] = static_cast<unsigned char>(frame.control.height >> (24 - 8 * i));
  }
  PutChunk(&out, "IHDR", header);
  for (auto chunk : file.before) out.insert(out.end(), chunk.begin(), chunk.end());
  std::vector<unsigned char> data;
  // The payloads are pieces of one compressed stream, so they are joined in order into a single
  // IDAT.
  for (auto part : frame.data) data.insert(data.end(), part.begin(), part.end());
  PutChunk(&out, "IDAT", data);
  PutChunk(&out, "IEND", {});
  return out;
}

// Straight-alpha `over` of one pixel on another, both 0xAARRGGBB.
std::uint32_t Over(std::uint32_t top, std::uint32_t under) {
  const unsigned ta = top >> 24;
  if (ta == 255) return top;
  if (ta == 0) return under;
  // `ua` is the share of the lower pixel that shows through. With a top alpha of 128 over an
  // opaque pixel it is 127 and `a` is 255; channels 200 over 100 then give (200 * 128 + 100 * 127)
  // / 255 = 150. `ta` is at least 1 here, so `a` is not zero.
  const unsigned ua = (under >> 24) * (255 - ta) / 255;
  const unsigned a = ta + ua;
  std::uint32_t out = a << 24;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned c = (((top >> shift) & 255) * ta + ((under >> shift) & 255) * ua) / a;
    out |= c << shift;
  }
  return out;
}

class ApngAnimation final : public Animation {
 public:
  ApngAnimation(std::vector<unsigned char> bytes, ApngFile file, QSize target, Orientation orientation,
                const ColourDescription& colours)
      : bytes_(std::move(bytes)),
        file_(std::move(file)),
        target_(target),
        orientation_(orientation),
        srgb_(colours),
        canvas_(static_cast<std::size_t>(file_.width) * file_.height, 0),
        row_(file_.width) {
    const QSize stored = StoredSize(target_, orientation_);
    reduced_ = BlackImage(stored.width(), stored.height());
    // Without a reduced image there is no reducer, Reduce gives null images, and DecodeApng
    // reports no animation.
    if (!reduced_.isNull()) {
      reducer_ =
          std::make_unique<CanvasReducer>(static_cast<int>(file_.width), static_cast<int>(file_.height), &reduced_);
    }
  }

  int LoopCount() const override { return file_.plays; }

  QImage NextFrame(int* delayMs, bool* wrapped) override {
    *wrapped = false;
    // Only what changes on the canvas is reduced again.
    QRect changed;
    // A new round starts from an empty canvas. What was drawn in the last round has to be reduced
    // again, since clearing changed it too.
    if (next_ >= file_.frames.size()) {
      next_ = 0;
      std::fill(canvas_.begin(), canvas_.end(), 0);
      changed = drawn_;
      drawn_ = {};
      *wrapped = true;
    }
    const Frame& frame = file_.frames[next_];
    *delayMs = frame.control.delayMs;
    // A frame's disposal is put off until the next one is asked for. It has to run before `saved_`
    // is cleared below, because Dispose restores from it.
    if (next_ > 0 && file_.frames[next_ - 1].control.dispose != 0) {
      Dispose(file_.frames[next_ - 1].control);
      changed |= Rect(file_.frames[next_ - 1].control);
    }
    const FrameControl& c = frame.control;
    // The first frame's "previous" is the empty canvas.
    saved_.clear();
    // The pixels under the frame are copied before Draw covers them.
    if (c.dispose == 2 && next_ > 0) saved_ = Region(c);
    Draw(frame);
    changed |= Rect(c);
    drawn_ |= Rect(c);
    ++next_;
    return Reduce(changed);
  }

 private:
  std::vector<std::uint32_t> Region(const FrameControl& c) const {
    std::vector<std::uint32_t> region;
    for (std::uint32_t y = 0; y < c.height; ++y) {
      // Canvas rows are file_.width apart, while the copy packs them c.width apart; Dispose reads
      // them back with that same step. On a canvas 100 wide, a frame at x 10, y 2 starts at index
      // 210.
      const auto row = canvas_.begin() + static_cast<std::ptrdiff_t>((c.y + y) * file_.width + c.x);
      region.insert(region.end(), row, row + c.width);
    }
    return region;
  }

  void Dispose(const FrameControl& c) {
    if (c.dispose == 0) return;
    for (std::uint32_t y = 0; y < c.height; ++y) {
      std::uint32_t* row = &canvas_[(c.y + y) * file_.width + c.x];
      // With nothing saved, as for a first frame that asks for its previous canvas, the area goes
      // transparent.
      if (c.dispose == 2 && !saved_.empty()) {
        std::copy_n(&saved_[y * c.width], c.width, row);
      } else {
        std::fill_n(row, c.width, 0u);
      }
    }
  }

  void Draw(const Frame& frame) {
    const FrameControl& c = frame.control;
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    const std::vector<unsigned char> png = FramePng(file_, frame);
    // A frame that cannot be decoded, or whose size is not the one announced, leaves the canvas as
    // it is; NextFrame still returns an image with that frame's delay. The size check also keeps
    // the loops below inside `pixels`.
    if (!ReadPngPixels(png, &pixels, &width, &height)) return;
    if (static_cast<std::uint32_t>(width) != c.width || static_cast<std::uint32_t>(height) != c.height) return;
    for (std::uint32_t y = 0; y < c.height; ++y) {
      std::uint32_t* row = &canvas_[(c.y + y) * file_.width + c.x];
      const std::uint32_t* in = &pixels[y * c.width];
      for (std::uint32_t x = 0; x < c.width; ++x) row[x] = c.blend == 1 ? Over(in[x], row[x]) : in[x];
    }
  }

  // Parse keeps each frame within the canvas, whose sides fit an int.
  static QRect Rect(const FrameControl& c) {
    return {static_cast<int>(c.x), static_cast<int>(c.y), static_cast<int>(c.width), static_cast<int>(c.height)};
  }

  QImage Reduce(QRect changed) {
    if (!reducer_) return {};
    // Only columns x0 up to but not including x1 of `row_` are refreshed; the rest may hold an
    // older row.
    reducer_->Update(changed, [this](int y, int x0, int x1) {
      const std::uint32_t* in = &canvas_[static_cast<std::size_t>(y) * file_.width];
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t p = in[x];
        row_[static_cast<std::size_t>(x)] = OverBlack(p >> 16 & 255, p >> 8 & 255, p & 255, p >> 24);
      }
      return row_.data();
    });
    // `reduced_` is kept in stored orientation for the next call, which updates just its changed
    // part.
    QImage upright = TurnUpright(reduced_, orientation_);
    srgb_.Apply(&upright);
    return upright;
  }

  std::vector<unsigned char> bytes_;  // file_ points into them
  ApngFile file_;
  QSize target_;
  Orientation orientation_;
  SrgbConversion srgb_;
  std::vector<std::uint32_t> canvas_;
  std::vector<std::uint32_t> saved_;  // under the frame shown, when it goes back to it
  std::vector<std::uint32_t> row_;    // a canvas row laid over black
  QImage reduced_;                    // the canvas at the target size, as stored
  std::unique_ptr<CanvasReducer> reducer_;
  QRect drawn_;  // all the frames drawn since the canvas was empty
  // Index of the frame to draw next; the one before it is on the canvas. When it equals the frame
  // count, the next call starts over.
  std::size_t next_ = 0;
};

}  // namespace

bool NamesPngAnimation(std::span<const unsigned char> head) {
  bool named = false;
  EachChunk(head, [&](std::string_view type, auto, auto) {
    // The walk ends at the first acTL or IDAT. A chunk cut off by the end of `head` is not
    // visited, so an acTL must be there whole to count.
    named = type == "acTL";
    return !named && type != "IDAT";
  });
  return named;
}

DecodedPicture DecodeApng(std::vector<unsigned char> bytes, QSize target, Orientation orientation,
                          const ColourDescription& colours) {
  ApngFile file;
  if (!Parse(bytes, &file) || file.frames.size() < 2 ||
      static_cast<std::int64_t>(file.width) * file.height > kGifAnimationCanvasLimit) {
    return {};
  }
  // The spans stay valid: a vector's buffer moves with it.
  auto animation = std::make_shared<ApngAnimation>(std::move(bytes), std::move(file), target, orientation, colours);
  DecodedPicture picture;
  bool wrapped = false;
  // The first frame is taken here, so the caller's first NextFrame gives the second one.
  picture.image = animation->NextFrame(&picture.delayMs, &wrapped);
  if (picture.image.isNull()) return {};
  picture.animation = std::move(animation);
  return picture;
}

}  // namespace kalivue
