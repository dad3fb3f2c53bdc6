// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// giflib set-up shared by the header reader and the decoder.
#include <gif_lib.h>

#include <string>

#include "pictures/ByteInput.h"

namespace kalivue::gif {

// giflib reading from a ByteInput; the handle is closed when it goes.
class Reader {
 public:
  explicit Reader(ByteInput* input);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader();

  // Null when giflib refused the file's start; OpenError() tells why.
  GifFileType* Gif() const { return gif_; }
  int OpenError() const { return openError_; }
  // Whether a read came up short: the file is cut.
  bool Ended() const { return source_.ended; }
  // After giflib refused an image descriptor: the image's LZW minimum code
  // size when that was the reason (9 to kWidestCodeSize, which giflib cannot
  // decode and we can), else 0. The input then stands at the image's first
  // sub-block.
  int RefusedWideCodeSize() const;

 private:
  struct Source {
    ByteInput* input;
    bool ended;
    int lastByte;  // the last byte handed to giflib, -1 before any
  };
  static int ReadFromInput(GifFileType* gif, GifByteType* into, int size);

  Source source_;
  int openError_ = 0;
  GifFileType* gif_ = nullptr;
};

// The user's message for a giflib error code.
std::string Message(int error);

}  // namespace kalivue::gif
