// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "FormatFixtures.h"

namespace kalivue::fixtures {

// Whether ffmpeg can be run; the clip tests skip without it.
inline bool HaveFfmpeg() {
  static const bool have = RunCommand("ffmpeg -version");
  return have;
}

// Makes `out` with ffmpeg from a 320x240 test pattern of `seconds` at 10
// frames a second (few, so they are quick to encode), encoded as `options`
// say; true when it worked.
inline bool MakeClip(const std::string& out, const std::string& options, double seconds = 2) {
  return RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x240:rate=10:duration=" +
                    std::to_string(seconds) + " " + options + " '" + out + "'");
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void PutBe32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

}  // namespace kalivue::fixtures
