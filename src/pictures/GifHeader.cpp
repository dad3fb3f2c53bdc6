// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "pictures/Gif.h"
#include "pictures/GifSetup.h"

namespace kalivue {

namespace {

// Passes over a chain of sub-blocks up to its terminator by their length
// bytes alone: the pixel data is never copied or decoded.
bool SkipSubBlocks(ByteInput& source) {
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

}  // namespace

PictureSize ReadGifSize(ByteInput& input) {
  gif::Reader reader(&input);
  // giflib names some reads that came up short after the block it was
  // reading (a screen descriptor...): the end of the file is the cause.
  auto fail = [&reader](int error) -> PictureError {
    return PictureError(gif::Message(reader.Ended() ? D_GIF_ERR_READ_FAILED : error));
  };
  GifFileType* gif = reader.Gif();
  if (gif == nullptr) throw fail(reader.OpenError());
  const PictureSize size{gif->SWidth, gif->SHeight};

  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) throw fail(gif->Error);
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE: {
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
          if (reader.RefusedWideCodeSize() == 0) throw fail(gif->Error);
          // A code size giflib refuses: it stopped at the first sub-block.
          if (!SkipSubBlocks(input)) throw fail(D_GIF_ERR_READ_FAILED);
          break;
        }
        // giflib reads and checks the code size and the first sub-block; we
        // pass over the rest ourselves, which giflib cannot do without copying.
        int codeSize = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) throw fail(gif->Error);
        if (block != nullptr && !SkipSubBlocks(input)) throw fail(D_GIF_ERR_READ_FAILED);
        break;
      }
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* extension = nullptr;
        if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR) throw fail(gif->Error);
        if (extension != nullptr && !SkipSubBlocks(input)) throw fail(D_GIF_ERR_READ_FAILED);
        break;
      }
      case TERMINATE_RECORD_TYPE: return size;
      default: break;
    }
  }
}

}  // namespace kalivue
