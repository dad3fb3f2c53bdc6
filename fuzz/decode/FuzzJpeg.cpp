#include <cstddef>
#include <cstdint>

#include "decode/ByteReader.h"
#include "decode/JpegDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An odd target size exercises both directions of the resampler.
  kalivue::MemoryReader reader(data, size);
  kalivue::DecodeJpeg(reader, QSize(97, 61), nullptr);
  return 0;
}
