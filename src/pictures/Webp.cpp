// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/Webp.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "pictures/ExifOrientation.h"
#include "pictures/Gif.h"
#include "pictures/PictureLimits.h"
#include "pictures/Resample.h"
#include "pictures/SrgbConversion.h"
#include "pictures/UprightImage.h"

namespace kalivue {

namespace {

constexpr const char* kBadWebp = "Image WebP incorrecte";

struct DemuxDeleter {
  void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

// What the container says around the pixels.
struct WebpFile {
  std::shared_ptr<const std::vector<unsigned char>> bytes;
  int width = 0;
  int height = 0;
  bool animated = false;
  Orientation orientation = Orientation::Upright;
  DateTaken taken;
  ColourDescription colours;
};

WebpFile ReadFile(ByteInput& input) {
  WebpFile file;
  file.bytes = std::make_shared<const std::vector<unsigned char>>(ReadWholeFile(input));
  const WebPData data = {file.bytes->data(), file.bytes->size()};
  const std::unique_ptr<WebPDemuxer, DemuxDeleter> demuxer(WebPDemux(&data));
  if (!demuxer) {
    // A header that claims too much is named as such, even with no pixels.
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data.bytes, data.size, &features) == VP8_STATUS_OK) {
      CheckPixelBudget(features.width, features.height);
    }
    throw PictureError(kBadWebp);
  }
  file.width = static_cast<int>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH));
  file.height = static_cast<int>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT));
  file.animated = (WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) != 0;
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(demuxer.get(), "EXIF", 1, &chunk) != 0) {
    file.orientation = ReadExifData({chunk.chunk.bytes, chunk.chunk.size});
    file.taken = ReadExifDataDate({chunk.chunk.bytes, chunk.chunk.size});
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  if (WebPDemuxGetChunk(demuxer.get(), "ICCP", 1, &chunk) != 0) {
    file.colours.icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  CheckPixelBudget(file.width, file.height);
  return file;
}

// libwebp's premultiplied B, G, R, A is already laid over black; only the
// fourth byte is made opaque.
void MakeOpaque(QImage* image) {
  for (int y = 0; y < image->height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image->scanLine(y));
    for (int x = 0; x < image->width(); ++x) row[x] |= 0xff000000u;
  }
}

DecodedPicture DecodeStill(const WebpFile& file, QSize target) {
  const QSize stored = StoredSize(target, file.orientation);
  QImage image = BlackImage(stored.width(), stored.height());
  if (image.isNull()) return {};
  WebPDecoderConfig config;
  if (WebPInitDecoderConfig(&config) == 0) return {};
  config.options.use_scaling = 1;
  config.options.scaled_width = stored.width();
  config.options.scaled_height = stored.height();
  config.output.colorspace = MODE_bgrA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = image.bits();
  config.output.u.RGBA.stride = static_cast<int>(image.bytesPerLine());
  config.output.u.RGBA.size = static_cast<size_t>(image.sizeInBytes());
  const VP8StatusCode status = WebPDecode(file.bytes->data(), file.bytes->size(), &config);
  WebPFreeDecBuffer(&config.output);
  // A file cut short still gives the rows it held.
  if (status != VP8_STATUS_OK && status != VP8_STATUS_NOT_ENOUGH_DATA) return {};
  MakeOpaque(&image);
  DecodedPicture picture;
  picture.image = TurnUpright(image, file.orientation);
  SrgbConversion(file.colours).Apply(&picture.image);
  return picture;
}

// libwebp's blend of a premultiplied pixel over another, to the bit.
uint32_t BlendPremultiplied(uint32_t src, uint32_t dst) {
  const uint32_t scale = 256 - (src >> 24);
  const uint32_t rb = ((dst & 0x00ff00ffu) * scale) >> 8;
  const uint32_t ag = ((dst >> 8) & 0x00ff00ffu) * scale;
  return src + ((rb & 0x00ff00ffu) | (ag & 0xff00ff00u));
}

struct FreeDeleter {
  void operator()(uint32_t* pixels) const { std::free(pixels); }
};

// The frames of an animated WebP, composited as libwebp's animation decoder
// does, on a canvas of which only the frames' rectangles are touched (its
// pages are had from the system already zero), and kept reduced to the
// target: a frame costs what it covers and the target, not the canvas.
class WebpAnimation final : public Animation {
 public:
  WebpAnimation(WebpFile file, QSize target) : file_(std::move(file)), target_(target), srgb_(file_.colours) {}

  bool Open() {
    const WebPData data = {file_.bytes->data(), file_.bytes->size()};
    demuxer_.reset(WebPDemux(&data));
    if (!demuxer_) return false;
    loopCount_ = static_cast<int>(WebPDemuxGetI(demuxer_.get(), WEBP_FF_LOOP_COUNT));
    frameCount_ = static_cast<int>(WebPDemuxGetI(demuxer_.get(), WEBP_FF_FRAME_COUNT));
    canvas_.reset(static_cast<uint32_t*>(std::calloc(Width() * static_cast<std::size_t>(file_.height), 4)));
    if (!canvas_) return false;
    const QSize stored = StoredSize(target_, file_.orientation);
    reduced_ = BlackImage(stored.width(), stored.height());
    if (reduced_.isNull()) return false;
    reducer_ = std::make_unique<CanvasReducer>(file_.width, file_.height, &reduced_);
    return frameCount_ > 0;
  }

  int FrameCount() const { return frameCount_; }
  int LoopCount() const override { return loopCount_; }

  QImage NextFrame(int* delayMs, bool* wrapped) override {
    *wrapped = false;
    if (next_ > frameCount_) {
      next_ = 1;
      *wrapped = true;
    }
    WebPIterator frame;
    if (WebPDemuxGetFrame(demuxer_.get(), next_, &frame) == 0) {
      *delayMs = GifDelayMs(10);
      return {};
    }
    const QRect rect(frame.x_offset, frame.y_offset, frame.width, frame.height);
    const bool decoded = Decode(frame);
    const int duration = frame.duration;
    const bool blend = frame.blend_method == WEBP_MUX_BLEND;
    const bool opaque = frame.has_alpha == 0;
    const bool disposed = frame.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND;
    WebPDemuxReleaseIterator(&frame);
    // As libwebp, a frame that does not decode is tried again next time,
    // from the same canvas.
    if (!decoded) {
      *delayMs = GifDelayMs(10);
      return {};
    }
    const bool full = rect == QRect(0, 0, file_.width, file_.height);
    QRect changed = previous_;
    if (!previous_.isEmpty()) Clear(previous_);
    // libwebp starts a key frame from a transparent canvas and draws it
    // without blending.
    bool key = next_ == 1 || ((opaque || !blend) && full) || (previousDisposed_ && (previousFull_ || previousKey_));
    if (next_ == 1) {
      Clear(drawn_);
      changed |= drawn_;
      drawn_ = {};
    }
    Draw(rect, blend && !key);
    changed |= rect;
    drawn_ |= rect;
    previous_ = disposed ? rect : QRect();
    previousDisposed_ = disposed;
    previousFull_ = full;
    previousKey_ = key;
    ++next_;
    // Browsers give a frame asking for 10 ms or less 100 ms, as for GIF.
    *delayMs = duration <= 10 ? GifDelayMs(0) : duration;
    return Reduce(changed);
  }

 private:
  std::size_t Width() const { return static_cast<std::size_t>(file_.width); }

  // The frame's pixels into pixels_, premultiplied B, G, R, A.
  bool Decode(const WebPIterator& frame) {
    if (frame.x_offset < 0 || frame.y_offset < 0 || frame.width <= 0 || frame.height <= 0 ||
        frame.width > file_.width - frame.x_offset || frame.height > file_.height - frame.y_offset) {
      return false;
    }
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0) return false;
    if (WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &config.input) != VP8_STATUS_OK ||
        config.input.width != frame.width || config.input.height != frame.height) {
      return false;
    }
    pixels_.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
    config.output.colorspace = MODE_bgrA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<uint8_t*>(pixels_.data());
    config.output.u.RGBA.stride = frame.width * 4;
    config.output.u.RGBA.size = pixels_.size() * 4;
    const VP8StatusCode status = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
    WebPFreeDecBuffer(&config.output);
    return status == VP8_STATUS_OK;
  }

  uint32_t* Row(int y) const { return canvas_.get() + static_cast<std::size_t>(y) * Width(); }

  void Clear(QRect rect) {
    for (int y = rect.top(); y <= rect.bottom(); ++y) std::fill_n(Row(y) + rect.left(), rect.width(), 0u);
  }

  void Draw(QRect rect, bool blend) {
    const uint32_t* in = pixels_.data();
    for (int y = rect.top(); y <= rect.bottom(); ++y, in += rect.width()) {
      uint32_t* row = Row(y) + rect.left();
      for (int x = 0; x < rect.width(); ++x)
        row[x] = blend && in[x] >> 24 != 255 ? BlendPremultiplied(in[x], row[x]) : in[x];
    }
  }

  QImage Reduce(QRect changed) {
    // Rows no frame has drawn on since the canvas was cleared are black.
    reducer_->Update(changed,
                     [this](int y, int, int) { return y >= drawn_.top() && y <= drawn_.bottom() ? Row(y) : nullptr; });
    QImage upright = TurnUpright(reduced_, file_.orientation);
    srgb_.Apply(&upright);
    return upright;
  }

  WebpFile file_;
  QSize target_;
  SrgbConversion srgb_;
  std::unique_ptr<WebPDemuxer, DemuxDeleter> demuxer_;
  std::unique_ptr<uint32_t[], FreeDeleter> canvas_;  // premultiplied B, G, R, A
  std::vector<uint32_t> pixels_;                     // the frame being drawn
  QImage reduced_;                                   // the canvas at the target size, as stored
  std::unique_ptr<CanvasReducer> reducer_;
  QRect drawn_;     // all the frames drawn since the canvas was transparent
  QRect previous_;  // the previous frame's, when it goes back to transparent
  bool previousDisposed_ = false;
  bool previousFull_ = false;
  bool previousKey_ = false;
  int next_ = 1;  // libwebp numbers frames from 1
  int loopCount_ = 0;
  int frameCount_ = 0;
};

DecodedPicture DecodeAnimated(WebpFile file, QSize target) {
  auto animation = std::make_shared<WebpAnimation>(std::move(file), target);
  if (!animation->Open()) return {};
  DecodedPicture picture;
  bool wrapped = false;
  picture.image = animation->NextFrame(&picture.delayMs, &wrapped);
  if (animation->FrameCount() > 1) picture.animation = std::move(animation);
  return picture;
}

}  // namespace

bool SniffWebp(std::span<const unsigned char> head) {
  return head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "WEBP", 4) == 0;
}

PictureSize ReadWebpSize(ByteInput& input) {
  const WebpFile file = ReadFile(input);
  const QSize upright = StoredSize(QSize(file.width, file.height), file.orientation);
  return {upright.width(), upright.height(), file.taken};
}

DecodedPicture DecodeWebp(ByteInput& input, QSize target, const std::atomic<bool>* cancel) {
  WebpFile file = ReadFile(input);
  if (Cancelled(cancel)) return {};
  return file.animated ? DecodeAnimated(std::move(file), target) : DecodeStill(file, target);
}

}  // namespace kalivue
