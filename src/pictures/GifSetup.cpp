// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/GifSetup.h"

#include <algorithm>

#include "pictures/GifLzw.h"

namespace kalivue::gif {

// Feeds giflib from a ByteInput through a callback that also records whether a read came up short
// and which byte went out last. Those two facts let a refused LZW code size be told from a cut
// file. DGifOpen already reads during construction and giflib keeps the address of source_, so
// source_ is filled first and the Reader cannot be copied.
Reader::Reader(ByteInput* input) : source_{input, false, -1} { gif_ = DGifOpen(&source_, ReadFromInput, &openError_); }

Reader::~Reader() {
  if (gif_ != nullptr) {
    int ignored = 0;
    DGifCloseFile(gif_, &ignored);
  }
}

int Reader::ReadFromInput(GifFileType* gif, GifByteType* into, int size) {
  auto* source = static_cast<Source*>(gif->UserData);
  const auto wanted = static_cast<std::size_t>(std::max(size, 0));
  const std::size_t got = source->input->Read(into, wanted);
  if (got < wanted) source->ended = true;
  // A read that yields nothing leaves the earlier byte in place.
  if (got > 0) source->lastByte = into[got - 1];
  return static_cast<int>(got);
}

int Reader::RefusedWideCodeSize() const {
  // giflib reads the code size byte last and names its refusal a failed
  // read; a read that really failed came up short.
  if (gif_ == nullptr || gif_->Error != D_GIF_ERR_READ_FAILED || source_.ended) return 0;
  // A last byte of 9 gives 9, while 8 or 12 gives 0 and the error stands as giflib named it.
  return source_.lastByte > 8 && source_.lastByte <= kWidestCodeSize ? source_.lastByte : 0;
}

std::string Message(int error) {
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

}  // namespace kalivue::gif
