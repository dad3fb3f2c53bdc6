#include "FuzzReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kalivue::fuzz::CheckReader([](kalivue::ByteSource& s) { return kalivue::ReadGifSize(s); }, data, size);
  return 0;
}
