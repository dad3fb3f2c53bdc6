// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/Webp.h"

#include <webp/decode.h>
#include <webp/demux.h>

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
struct AnimDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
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

// The frames of an animated WebP, composited by libwebp on its canvas. The
// reduction at the target size is kept and only what a frame changes is
// reduced again: a tall canvas with small frames costs little per frame.
class WebpAnimation final : public Animation {
 public:
  WebpAnimation(WebpFile file, QSize target) : file_(std::move(file)), target_(target), srgb_(file_.colours) {}

  bool Open() {
    WebPAnimDecoderOptions options;
    if (WebPAnimDecoderOptionsInit(&options) == 0) return false;
    options.color_mode = MODE_bgrA;
    options.use_threads = 0;
    const WebPData data = {file_.bytes->data(), file_.bytes->size()};
    decoder_.reset(WebPAnimDecoderNew(&data, &options));
    if (!decoder_) return false;
    WebPAnimInfo info;
    if (WebPAnimDecoderGetInfo(decoder_.get(), &info) == 0) return false;
    loopCount_ = static_cast<int>(info.loop_count);
    frameCount_ = static_cast<int>(info.frame_count);
    const QSize stored = StoredSize(target_, file_.orientation);
    reduced_ = BlackImage(stored.width(), stored.height());
    if (reduced_.isNull()) return false;
    reducer_ = std::make_unique<CanvasReducer>(file_.width, file_.height, &reduced_);
    return true;
  }

  int FrameCount() const { return frameCount_; }
  int LoopCount() const override { return loopCount_; }

  QImage NextFrame(int* delayMs, bool* wrapped) override {
    *wrapped = false;
    if (WebPAnimDecoderHasMoreFrames(decoder_.get()) == 0) {
      WebPAnimDecoderReset(decoder_.get());
      previousTimestamp_ = 0;
      framesShown_ = 0;
      *wrapped = true;
    }
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (WebPAnimDecoderGetNext(decoder_.get(), &canvas, &timestamp) == 0) {
      // libwebp tries the same frame again next time, from the same canvas.
      *delayMs = GifDelayMs(10);
      return {};
    }
    // The timestamp is when the frame ends; browsers give a frame asking for
    // 10 ms or less 100 ms, as for GIF.
    const int duration = timestamp - previousTimestamp_;
    previousTimestamp_ = timestamp;
    *delayMs = duration <= 10 ? GifDelayMs(0) : duration;
    return Reduce(canvas, Changed());
  }

 private:
  // The canvas pixels this frame may have changed: its own rectangle, the
  // previous frame's when that went back to transparent, and, on the first
  // frame (libwebp starts again from a transparent canvas), all that was
  // drawn before.
  QRect Changed() {
    QRect changed = previous_;
    if (framesShown_ == 0) {
      changed = drawn_;
      drawn_ = {};
    }
    ++framesShown_;
    QRect rect(0, 0, file_.width, file_.height);
    bool disposed = true;
    WebPIterator frame;
    if (WebPDemuxGetFrame(WebPAnimDecoderGetDemuxer(decoder_.get()), framesShown_, &frame) != 0) {
      rect = QRect(frame.x_offset, frame.y_offset, frame.width, frame.height);
      disposed = frame.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND;
      WebPDemuxReleaseIterator(&frame);
    }
    changed |= rect;
    drawn_ |= rect;
    previous_ = disposed ? rect : QRect();
    return changed;
  }

  QImage Reduce(const uint8_t* canvas, QRect changed) {
    const auto* pixels = reinterpret_cast<const uint32_t*>(canvas);
    const auto width = static_cast<std::size_t>(file_.width);
    reducer_->Update(changed, [&](int y, int, int) { return pixels + static_cast<std::size_t>(y) * width; });
    QImage upright = TurnUpright(reduced_, file_.orientation);
    srgb_.Apply(&upright);
    return upright;
  }

  WebpFile file_;
  QSize target_;
  SrgbConversion srgb_;
  std::unique_ptr<WebPAnimDecoder, AnimDeleter> decoder_;
  QImage reduced_;  // the canvas at the target size, as stored
  std::unique_ptr<CanvasReducer> reducer_;
  QRect drawn_;          // all the frames drawn since the canvas was transparent
  QRect previous_;       // the previous frame's, when it goes back to transparent
  int framesShown_ = 0;  // since the first frame
  int loopCount_ = 0;
  int frameCount_ = 0;
  int previousTimestamp_ = 0;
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
