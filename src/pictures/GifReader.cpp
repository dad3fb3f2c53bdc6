#include <gif_lib.h>

#include <string>

#include "pictures/PictureReaders.h"

namespace kalivue {

namespace {

std::string GifMessage(int error) {
  switch (error) {
    case D_GIF_ERR_NOT_GIF_FILE: return "Invalid GIF signature";
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON: return "Premature end of data";
    case D_GIF_ERR_NO_SCRN_DSCR: return "Invalid screen descriptor";
    case D_GIF_ERR_NO_IMAG_DSCR: return "Invalid image descriptor";
    case D_GIF_ERR_NO_COLOR_MAP: return "No color map";
    case D_GIF_ERR_WRONG_RECORD: return "Unknown block type";
    case D_GIF_ERR_DATA_TOO_BIG: return "Image data too large";
    case D_GIF_ERR_NOT_ENOUGH_MEM: return "Out of memory";
    case D_GIF_ERR_IMAGE_DEFECT: return "Invalid image data";
    default: return "Invalid GIF data (error " + std::to_string(error) + ")";
  }
}

struct Input {
  ByteSource* source;
  bool ended = false;  // a read came up short: the file is cut
};

int ReadFromSource(GifFileType* gif, GifByteType* into, int size) {
  auto* input = static_cast<Input*>(gif->UserData);
  const std::size_t got = input->source->Read(into, static_cast<std::size_t>(size));
  if (got < static_cast<std::size_t>(size)) input->ended = true;
  return static_cast<int>(got);
}

// Passes over a chain of sub-blocks up to its terminator by their length
// bytes alone: the pixel data is never copied or decoded.
bool SkipSubBlocks(ByteSource& source) {
  for (;;) {
    auto bytes = source.Available();
    if (bytes.empty()) return false;
    std::size_t i = 0;
    while (i < bytes.size()) {
      const std::size_t length = bytes[i];
      if (length == 0) {
        source.Consume(i + 1);
        return true;
      }
      i += length + 1;
    }
    const std::size_t beyond = i - bytes.size();
    source.Consume(bytes.size());
    if (beyond > 0 && source.Skip(beyond) != beyond) return false;
  }
}

class GifCloser {
 public:
  explicit GifCloser(GifFileType* gif) : gif_(gif) {}
  GifCloser(const GifCloser&) = delete;
  GifCloser& operator=(const GifCloser&) = delete;
  ~GifCloser() {
    int ignored = 0;
    DGifCloseFile(gif_, &ignored);
  }

 private:
  GifFileType* gif_;
};

}  // namespace

PictureSize ReadGifSize(ByteSource& source) {
  Input input{&source};
  // giflib names some reads that came up short after the block it was
  // reading (a screen descriptor...): the end of the file is the cause.
  auto fail = [&input](int error) -> PictureError {
    return PictureError(GifMessage(input.ended ? D_GIF_ERR_READ_FAILED : error));
  };
  int error = 0;
  GifFileType* gif = DGifOpen(&input, ReadFromSource, &error);
  if (gif == nullptr) throw fail(error);
  GifCloser closer(gif);
  const PictureSize size{gif->SWidth, gif->SHeight};

  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) throw fail(gif->Error);
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE: {
        if (DGifGetImageDesc(gif) == GIF_ERROR) throw fail(gif->Error);
        // giflib reads and checks the code size and the first sub-block; we
        // pass over the rest ourselves, which giflib cannot do without copying.
        int codeSize = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) throw fail(gif->Error);
        if (block != nullptr && !SkipSubBlocks(source)) throw fail(D_GIF_ERR_READ_FAILED);
        break;
      }
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* extension = nullptr;
        if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR) throw fail(gif->Error);
        if (extension != nullptr && !SkipSubBlocks(source)) throw fail(D_GIF_ERR_READ_FAILED);
        break;
      }
      case TERMINATE_RECORD_TYPE: return size;
      default: break;
    }
  }
}

}  // namespace kalivue
