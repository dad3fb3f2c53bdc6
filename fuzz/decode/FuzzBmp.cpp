/*
 * Runs the BMP decoder over each input from memory, scaling to 97 by 61.
 */
#include <cstddef>
#include <cstdint>

#include "decode/BmpDecoder.h"
#include "decode/ByteReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kalivue::MemoryReader reader(data, size);
  kalivue::DecodeBmp(reader, QSize(97, 61), nullptr);
  return 0;
}
