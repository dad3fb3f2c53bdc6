// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstring>
#include <memory>

#include "pictures/Gif.h"
#include "pictures/GifLzw.h"
#include "pictures/GifSetup.h"
#include "pictures/Resample.h"

namespace kalivue {

namespace {

// Plays a GIF from its bytes in memory, frame by frame, onto one canvas that persists between
// frames. A first pass walks the blocks to count frames and find the loop count, which settles the
// canvas size; a second stream then decodes one image per step. Before a new frame is drawn, the
// previous one is disposed of on the canvas, so frames must be taken in order. Rendering copies or
// resamples the canvas to the target size. The player survives as the animation when the scan
// counted more than one frame.
constexpr uint32_t kBlack = 0xff000000u;

struct FrameHeader {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  int disposal = DISPOSAL_UNSPECIFIED;
  int transparent = NO_TRANSPARENT_COLOR;
  int delayMs = 100;
  // Borrowed from giflib's handle: good until the stream reads its next image descriptor or
  // closes, and null when the file has neither a local nor a global palette.
  const ColorMapObject* colors = nullptr;
  int wideCodeSize = 0;  // above 8: giflib refused the image, our LZW decodes it
};

// One pass over the file through giflib; always closes its handle.
class GifStream {
 public:
  explicit GifStream(const std::vector<uint8_t>* bytes) : input_(*bytes), reader_(&input_), gif_(reader_.Gif()) {}

  GifFileType* Gif() const { return gif_; }

  // Walks to the next image, taking in its graphic control block and any
  // loop count on the way. False at the end of the file or on damage.
  bool NextImage(FrameHeader* frame, int* loopCount) {
    if (gif_ == nullptr) return false;
    // Made afresh for each image, so a control block governs just the image that follows it. An
    // image without one gets a delay of 0, shown for 100 ms, and no transparent index.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    for (;;) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif_, &type) == GIF_ERROR) return false;
      if (type == IMAGE_DESC_RECORD_TYPE) {
        // Open passes the same header for image after image, so a wide code size left from an
        // earlier one must be cleared.
        frame->wideCodeSize = 0;
        if (DGifGetImageDesc(gif_) == GIF_ERROR) {
          // giflib has read the whole descriptor when the code size is all it refuses.
          frame->wideCodeSize = reader_.RefusedWideCodeSize();
          if (frame->wideCodeSize == 0) return false;
        }
        const GifImageDesc& desc = gif_->Image;
        frame->left = desc.Left;
        frame->top = desc.Top;
        frame->width = desc.Width;
        frame->height = desc.Height;
        frame->interlaced = desc.Interlace;
        frame->colors = desc.ColorMap != nullptr ? desc.ColorMap : gif_->SColorMap;
        frame->disposal = control.DisposalMode;
        frame->transparent = control.TransparentColor;
        frame->delayMs = GifDelayMs(control.DelayTime);
        return true;
      }
      if (type != EXTENSION_RECORD_TYPE) return false;
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) return false;
      bool looping = false;
      // block[0] is the sub-block's length and its data starts at block[1]; a control block of any
      // length but 4 is passed over.
      if (block != nullptr && code == GRAPHICS_EXT_FUNC_CODE && block[0] == 4) {
        DGifExtensionToGCB(block[0], block + 1, &control);
      } else if (block != nullptr && code == APPLICATION_EXT_FUNC_CODE && block[0] >= 11) {
        looping = std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0;
      }
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) return false;
        // The loop sub-block holds the id 1, then the count with its low byte first: 03 01 05 00
        // gives 5. The player's drawing pass gives no loopCount, as the scan has already read it.
        if (looping && block != nullptr && block[0] >= 3 && block[1] == 1 && loopCount != nullptr) {
          *loopCount = block[2] | block[3] << 8;
        }
      }
    }
  }

  // Leaves the stream at the block after the image. After NextImage, either this or a full read of
  // the rows must come before the next call, or the record type would be read from inside the
  // image data.
  bool SkipImageData(const FrameHeader& frame) {
    if (frame.wideCodeSize > 0) return WideLzw(frame)->Finish();
    int codeSize = 0;
    GifByteType* block = nullptr;
    // DGifGetCode hands over the raw compressed sub-blocks, so skipping costs no LZW decoding; a
    // null block marks the end of the image.
    if (DGifGetCode(gif_, &codeSize, &block) == GIF_ERROR) return false;
    while (block != nullptr) {
      if (DGifGetCodeNext(gif_, &block) == GIF_ERROR) return false;
    }
    return true;
  }

  // Our decoder of the image giflib refused, reading on from where it stopped.
  std::unique_ptr<gif::WideLzwReader> WideLzw(const FrameHeader& frame) {
    return std::make_unique<gif::WideLzwReader>(&input_, frame.wideCodeSize);
  }

 private:
  // The order matters: members are initialised as declared, and the reader is built on the input,
  // then the handle taken from the reader.
  MemoryInput input_;
  gif::Reader reader_;
  GifFileType* gif_;
};

// The composited picture. Canvas pixels map to logical screen pixels one to
// one, or, for a huge screen, each canvas pixel (then at the target size)
// stands for its nearest screen pixel.
class GifCanvas {
 public:
  GifCanvas(int screenWidth, int screenHeight, QSize target, long limit) {
    // The product is taken as a long because 65535 x 65535 overflows an int. A 2048 x 2048 screen
    // just fits the animation limit.
    const bool small = static_cast<long>(screenWidth) * screenHeight <= limit;
    width_ = small ? screenWidth : target.width();
    height_ = small ? screenHeight : target.height();
    Map(screenWidth, width_, &colOf_);
    Map(screenHeight, height_, &rowOf_);
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), kBlack);
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  const uint32_t* Row(int y) const { return &pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_)]; }
  void Clear() { std::fill(pixels_.begin(), pixels_.end(), kBlack); }

  // The canvas columns (rows) that show screen columns (rows) [a, b).
  std::pair<int, int> Cols(int a, int b) const { return Span(colOf_, a, b); }
  std::pair<int, int> Rows(int a, int b) const { return Span(rowOf_, a, b); }
  int ScreenCol(int x) const { return colOf_[static_cast<size_t>(x)]; }

  uint32_t* At(int x, int y) {
    return &pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  }

  // Parts of the frame beyond the screen have no entry in the maps, so the spans clip the
  // rectangle without further checks.
  void Fill(const FrameHeader& f, uint32_t colour) {
    const auto [x0, x1] = Cols(f.left, f.left + f.width);
    const auto [y0, y1] = Rows(f.top, f.top + f.height);
    for (int y = y0; y < y1; ++y) std::fill(At(x0, y), At(x0, y) + (x1 - x0), colour);
  }
  void Save(const FrameHeader& f, std::vector<uint32_t>* out) {
    const auto [x0, x1] = Cols(f.left, f.left + f.width);
    const auto [y0, y1] = Rows(f.top, f.top + f.height);
    out->clear();
    for (int y = y0; y < y1; ++y) out->insert(out->end(), At(x0, y), At(x0, y) + (x1 - x0));
  }
  void Restore(const FrameHeader& f, const std::vector<uint32_t>& saved) {
    const auto [x0, x1] = Cols(f.left, f.left + f.width);
    const auto [y0, y1] = Rows(f.top, f.top + f.height);
    // Save and Restore derive the rectangle from the same header and maps, so the sizes agree for
    // a saved frame; with any other size the copy below would run past the buffer or misplace
    // rows.
    if (saved.size() != static_cast<size_t>(x1 - x0) * static_cast<size_t>(y1 - y0)) return;
    const uint32_t* src = saved.data();
    for (int y = y0; y < y1; ++y, src += x1 - x0) std::copy(src, src + (x1 - x0), At(x0, y));
  }

 private:
  static void Map(int screen, int canvas, std::vector<int>* map) {
    map->resize(static_cast<size_t>(canvas));
    // Takes the screen pixel under the canvas pixel's centre: 10 screen columns on 4 canvas
    // columns give 1, 3, 6, 8. With equal sizes each index maps to itself.
    for (int i = 0; i < canvas; ++i) {
      (*map)[static_cast<size_t>(i)] = static_cast<int>((static_cast<long>(2 * i + 1) * screen) / (2L * canvas));
    }
  }
  static std::pair<int, int> Span(const std::vector<int>& map, int a, int b) {
    // The map never decreases, so a binary search finds both ends. In the map 1, 3, 6, 8 the
    // screen range [3, 7) gives canvas [1, 3), while [4, 5) gives the empty [2, 2).
    const auto first = std::lower_bound(map.begin(), map.end(), a);
    const auto last = std::lower_bound(first, map.end(), b);
    return {static_cast<int>(first - map.begin()), static_cast<int>(last - map.begin())};
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<int> colOf_;
  std::vector<int> rowOf_;
  std::vector<uint32_t> pixels_;
};

// Open must succeed before Advance, Render or NextFrame, since it creates the canvas and the
// drawing stream. After that, index_, current_, saved_ and the canvas together describe the frame
// shown and must change together.
class GifPlayer : public Animation {
 public:
  GifPlayer(std::vector<uint8_t> bytes, QSize target) : bytes_(std::move(bytes)), target_(target) {}

  // Counts the frames and reads the loop count without decoding pixels.
  bool Open(const std::atomic<bool>* cancel) {
    GifStream scan(&bytes_);
    if (scan.Gif() == nullptr) return false;
    int screenWidth = scan.Gif()->SWidth;
    int screenHeight = scan.Gif()->SHeight;
    FrameHeader frame;
    // Stays -1 when no loop block is found, which differs from a stored 0, meaning for ever.
    int loop = -1;
    while (!Cancelled(cancel) && scan.NextImage(&frame, &loop)) {
      // A header without a usable screen size takes the first frame's right and bottom edges: left
      // 5 and width 20 give 25.
      if (frames_ == 0 && (screenWidth <= 0 || screenHeight <= 0)) {
        screenWidth = frame.left + frame.width;
        screenHeight = frame.top + frame.height;
      }
      ++frames_;
      // The frame is already counted, so an image cut short still gets drawn with the rows it has.
      if (!scan.SkipImageData(frame)) break;
    }
    if (frames_ == 0 || screenWidth <= 0 || screenHeight <= 0 || Cancelled(cancel)) return false;
    // Browsers play a NETSCAPE2.0 count of n as n repeats after the first play.
    loopCount_ = loop < 0 ? 1 : loop == 0 ? 0 : loop + 1;
    // The limit depends on the frame count, so the canvas can be made only after the scan.
    canvas_ = std::make_unique<GifCanvas>(screenWidth, screenHeight, target_,
                                          frames_ > 1 ? kGifAnimationCanvasLimit : kGifCanvasLimit);
    Restart();
    return true;
  }

  int FrameCount() const { return frames_; }
  int LoopCount() const override { return loopCount_; }
  int CurrentDelay() const { return current_.delayMs; }

  // Disposes of the frame shown and composites the next one. False when no
  // further image could be read.
  bool Advance(const std::atomic<bool>* cancel) {
    if (index_ + 1 >= frames_) return false;
    // Disposal waits until the next frame is wanted, so Render shows the current one intact. At -1
    // nothing has been drawn yet.
    if (index_ >= 0) {
      if (current_.disposal == DISPOSE_BACKGROUND) canvas_->Fill(current_, kBlack);
      if (current_.disposal == DISPOSE_PREVIOUS) canvas_->Restore(current_, saved_);
    }
    FrameHeader frame;
    if (!stream_->NextImage(&frame, nullptr)) return false;
    ++index_;
    current_ = frame;
    // Must come before Draw, which overwrites the pixels that this frame's disposal has to bring
    // back.
    if (frame.disposal == DISPOSE_PREVIOUS) canvas_->Save(frame, &saved_);
    Draw(frame, cancel);
    return true;
  }

  QImage Render() const {
    QImage image(target_, QImage::Format_RGB32);
    if (image.isNull()) return image;
    // Canvas pixels are already 0xffRRGGBB as Format_RGB32 stores them, so equal sizes need no
    // conversion. Rows are copied singly because the image has its own line stride.
    if (canvas_->Width() == target_.width() && canvas_->Height() == target_.height()) {
      for (int y = 0; y < canvas_->Height(); ++y) {
        std::memcpy(image.scanLine(y), canvas_->Row(y), static_cast<size_t>(canvas_->Width()) * 4);
      }
      return image;
    }
    image.fill(Qt::black);
    RowResampler resampler(canvas_->Width(), canvas_->Height(), &image);
    for (int y = 0; y < canvas_->Height(); ++y) resampler.PushRow(canvas_->Row(y));
    resampler.Finish();
    return image;
  }

  QImage NextFrame(int* delayMs, bool* wrapped) override {
    bool wrap = false;
    // Advance fails after the last counted frame, or earlier if the stream breaks; both start the
    // animation again from its first frame.
    if (!Advance(nullptr)) {
      Restart();
      wrap = true;
      Advance(nullptr);
    }
    if (delayMs != nullptr) *delayMs = current_.delayMs;
    if (wrapped != nullptr) *wrapped = wrap;
    return Render();
  }

 private:
  void Restart() {
    // The stream reads forward only, so going back means a new one. Resetting current_ below also
    // drops its palette pointer, which belonged to the closed handle.
    stream_.reset();
    stream_ = std::make_unique<GifStream>(&bytes_);
    canvas_->Clear();
    index_ = -1;
    current_ = FrameHeader{};
  }

  // Decodes the frame's rows into the canvas. A frame cut short keeps the
  // rows that decoded.
  void Draw(const FrameHeader& f, const std::atomic<bool>* cancel) {
    const auto [x0, x1] = canvas_->Cols(f.left, f.left + f.width);
    const auto [y0, y1] = canvas_->Rows(f.top, f.top + f.height);
    if (x0 >= x1 || y0 >= y1 || f.width <= 0) {
      // Nothing of this frame reaches the canvas, but its data must still be passed over for the
      // next frame to be found.
      stream_->SkipImageData(f);
      return;
    }
    uint32_t palette[256];
    // Indexes beyond a short palette, or all of them when there is none, come out black.
    std::fill(std::begin(palette), std::end(palette), kBlack);
    if (f.colors != nullptr) {
      for (int i = 0; i < std::min(f.colors->ColorCount, 256); ++i) {
        const GifColorType& c = f.colors->Colors[i];
        palette[i] = kBlack | static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
      }
    }
    std::unique_ptr<gif::WideLzwReader> wide;
    if (f.wideCodeSize > 0) {
      wide = stream_->WideLzw(f);
      wideLine_.resize(static_cast<size_t>(f.width));
    } else {
      line_.resize(static_cast<size_t>(f.width));
    }
    // Interlaced rows arrive in four passes: a frame 10 rows high comes as 0, 8, 4, 2, 6, 1, 3, 5,
    // 7, 9.
    static constexpr int kPassStart[] = {0, 4, 2, 1};
    static constexpr int kPassStep[] = {8, 8, 4, 2};
    int pass = 0;
    int row = 0;
    for (int k = 0; k < f.height; ++k) {
      if (Cancelled(cancel)) return;
      // Empty when a reduced canvas shows no pixel of this row. The row is decoded all the same,
      // since LZW data can only be read in sequence.
      const auto [r0, r1] = canvas_->Rows(f.top + row, f.top + row + 1);
      if (wide) {
        if (!wide->Read(wideLine_.data(), f.width)) break;
        PutRow(f, wideLine_.data(), palette, x0, x1, r0, r1);
      } else {
        if (DGifGetLine(stream_->Gif(), line_.data(), f.width) == GIF_ERROR) return;
        PutRow(f, line_.data(), palette, x0, x1, r0, r1);
      }
      if (!f.interlaced) {
        ++row;
        continue;
      }
      row += kPassStep[pass];
      // A low frame can skip whole passes: at height 3, row 0 leads past row 4 to row 2. The pass
      // limit keeps the index inside the tables.
      while (row >= f.height && pass < 3) {
        ++pass;
        row = kPassStart[pass];
      }
    }
    // Damaged LZW data ends the frame, not the file: the next block follows
    // the sub-blocks.
    if (wide) wide->Finish();
  }

  // One decoded row of frame indexes into canvas rows [r0, r1), columns
  // [x0, x1). Indexes past the 256 a palette can hold are black.
  template <typename Index>
  void PutRow(const FrameHeader& f, const Index* line, const uint32_t* palette, int x0, int x1, int r0, int r1) {
    for (int y = r0; y < r1; ++y) {
      uint32_t* dst = canvas_->At(0, y);
      for (int x = x0; x < x1; ++x) {
        // Columns x0 to x1 came from the frame's own span, so the offset stays within the decoded
        // line.
        const unsigned index = line[static_cast<size_t>(canvas_->ScreenCol(x) - f.left)];
        // A transparent index leaves the canvas as it was, so earlier frames show through.
        if (static_cast<int>(index) != f.transparent) dst[x] = index < 256 ? palette[index] : kBlack;
      }
    }
  }

  // Kept for the player's whole life, as Restart opens a new stream over them; declared before
  // stream_, so they are destroyed after it.
  std::vector<uint8_t> bytes_;
  QSize target_;
  int frames_ = 0;
  int loopCount_ = 1;
  int index_ = -1;
  FrameHeader current_;
  std::unique_ptr<GifCanvas> canvas_;
  std::unique_ptr<GifStream> stream_;
  std::vector<uint32_t> saved_;
  std::vector<GifPixelType> line_;
  std::vector<uint16_t> wideLine_;
};

}  // namespace

int GifDelayMs(int centiseconds) { return centiseconds <= 1 ? 100 : centiseconds * 10; }

DecodedPicture DecodeGif(std::vector<unsigned char> bytes, QSize target, const std::atomic<bool>* cancel) {
  auto player = std::make_shared<GifPlayer>(std::move(bytes), target);
  if (!player->Open(cancel) || !player->Advance(cancel) || Cancelled(cancel)) return {};
  DecodedPicture picture;
  picture.image = player->Render();
  picture.delayMs = player->CurrentDelay();
  // Comes last because it empties player. For a single frame the player is freed on return, along
  // with the file's bytes and the canvas.
  if (player->FrameCount() > 1) picture.animation = std::move(player);
  return picture;
}

}  // namespace kalivue
