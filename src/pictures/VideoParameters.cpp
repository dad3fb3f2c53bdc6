// SPDX-License-Identifier: GPL-3.0-or-later
// The picture size in a video stream's own parameters, for containers that
// do not say it (MPEG transport streams): H.264 and HEVC sequence parameter
// sets, MPEG-1/2 sequence headers.
#include <vector>

#include "pictures/ClipReaders.h"

namespace kalivue::clips {

namespace {

// Reads bits of a NAL unit's payload, the emulation prevention bytes (the
// 03 of 00 00 03) already taken out. Reading past the end is damage.
class Bits {
 public:
  explicit Bits(std::span<const unsigned char> nal) {
    bytes_.reserve(nal.size());
    int zeros = 0;
    for (unsigned char b : nal) {
      if (zeros >= 2 && b == 3) {
        zeros = 0;
        continue;
      }
      zeros = b == 0 ? zeros + 1 : 0;
      bytes_.push_back(b);
    }
  }
  std::uint32_t U(int n) {
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
      if (pos_ >= bytes_.size() * 8) Damaged();
      value = value << 1 | ((bytes_[pos_ / 8] >> (7 - pos_ % 8)) & 1);
      ++pos_;
    }
    return value;
  }
  void Skip(int n) {
    for (int i = 0; i < n; ++i) U(1);
  }
  // Exp-Golomb: more than 31 leading zeros is no value a header holds.
  std::uint32_t Ue() {
    int zeros = 0;
    while (U(1) == 0) {
      if (++zeros > 31) Damaged();
    }
    return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + U(zeros));
  }
  std::int32_t Se() {
    const std::uint32_t k = Ue();
    return k & 1 ? static_cast<std::int32_t>((k + 1) / 2) : -static_cast<std::int32_t>(k / 2);
  }

 private:
  std::vector<unsigned char> bytes_;
  std::size_t pos_ = 0;
};

// The sample aspect ratios H.264 and HEVC number 1 to 16.
constexpr int kSampleAspects[17][2] = {{0, 0},   {1, 1},    {12, 11}, {10, 11}, {16, 11}, {40, 33},
                                       {24, 11}, {20, 11},  {32, 11}, {80, 33}, {18, 11}, {15, 11},
                                       {64, 33}, {160, 99}, {4, 3},   {3, 2},   {2, 1}};

void ScalingList(Bits& bits, int size) {
  int last = 8, next = 8;
  for (int j = 0; j < size; ++j) {
    if (next != 0) next = (last + bits.Se() + 256) % 256;
    last = next == 0 ? last : next;
  }
}

// The crop unit of each chroma format: 4:0:0, 4:2:0, 4:2:2, 4:4:4.
constexpr int kSubWidth[4] = {1, 2, 2, 1};
constexpr int kSubHeight[4] = {1, 2, 1, 1};

}  // namespace

CodedSize ParseH264Sps(std::span<const unsigned char> nal) {
  Bits bits(nal);
  bits.Skip(8);  // the NAL header
  const std::uint32_t profile = bits.U(8);
  bits.Skip(16);  // constraints, level
  bits.Ue();      // id
  std::uint32_t chroma = 1;
  bool separatePlanes = false;
  switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
      chroma = bits.Ue();
      if (chroma > 3) Damaged();
      if (chroma == 3) separatePlanes = bits.U(1) != 0;
      bits.Ue();  // luma and chroma depths
      bits.Ue();
      bits.Skip(1);
      if (bits.U(1) != 0) {
        for (int i = 0; i < (chroma != 3 ? 8 : 12); ++i) {
          if (bits.U(1) != 0) ScalingList(bits, i < 6 ? 16 : 64);
        }
      }
      break;
    default: break;
  }
  bits.Ue();  // log2 of the frame number's range
  const std::uint32_t pocType = bits.Ue();
  if (pocType == 0) {
    bits.Ue();
  } else if (pocType == 1) {
    bits.Skip(1);
    bits.Se();
    bits.Se();
    const std::uint32_t cycle = bits.Ue();
    if (cycle > 255) Damaged();
    for (std::uint32_t i = 0; i < cycle; ++i) bits.Se();
  } else if (pocType != 2) {
    Damaged();
  }
  bits.Ue();     // reference frames
  bits.Skip(1);  // gaps allowed
  const std::uint64_t widthMbs = std::uint64_t{bits.Ue()} + 1;
  const std::uint64_t heightUnits = std::uint64_t{bits.Ue()} + 1;
  const bool framesOnly = bits.U(1) != 0;
  if (!framesOnly) bits.Skip(1);
  bits.Skip(1);
  const std::uint64_t fieldFactor = framesOnly ? 1 : 2;
  std::uint64_t width = widthMbs * 16, height = heightUnits * 16 * fieldFactor;
  if (bits.U(1) != 0) {
    const std::uint32_t format = separatePlanes ? 0 : chroma;
    const std::uint64_t unitX = kSubWidth[format], unitY = kSubHeight[format] * fieldFactor;
    const std::uint64_t left = bits.Ue(), right = bits.Ue(), top = bits.Ue(), bottom = bits.Ue();
    const std::uint64_t cropX = (left + right) * unitX, cropY = (top + bottom) * unitY;
    if (cropX >= width || cropY >= height) Damaged();
    width -= cropX;
    height -= cropY;
  }
  CodedSize size;
  if (width > (1u << 30) || height > (1u << 30)) Damaged();
  size.width = static_cast<int>(width);
  size.height = static_cast<int>(height);
  // The sample aspect, when the usability information begins with it.
  if (bits.U(1) != 0 && bits.U(1) != 0) {
    const std::uint32_t idc = bits.U(8);
    if (idc == 255) {
      size.sampleNum = static_cast<int>(bits.U(16));
      size.sampleDen = static_cast<int>(bits.U(16));
    } else if (idc < 17) {
      size.sampleNum = kSampleAspects[idc][0];
      size.sampleDen = kSampleAspects[idc][1];
    }
  }
  return size;
}

CodedSize ParseHevcSps(std::span<const unsigned char> nal) {
  Bits bits(nal);
  bits.Skip(16);  // the NAL header
  bits.Skip(4);   // video parameter set
  const std::uint32_t subLayers = bits.U(3);
  if (subLayers > 6) Damaged();
  bits.Skip(1);
  // The profile, tier and level: the general ones, then those of each
  // sub-layer that has them.
  bits.Skip(88 + 8);
  bool profilePresent[8] = {}, levelPresent[8] = {};
  for (std::uint32_t i = 0; i < subLayers; ++i) {
    profilePresent[i] = bits.U(1) != 0;
    levelPresent[i] = bits.U(1) != 0;
  }
  if (subLayers > 0) bits.Skip(2 * static_cast<int>(8 - subLayers));
  for (std::uint32_t i = 0; i < subLayers; ++i) {
    if (profilePresent[i]) bits.Skip(88);
    if (levelPresent[i]) bits.Skip(8);
  }
  bits.Ue();  // id
  const std::uint32_t chroma = bits.Ue();
  if (chroma > 3) Damaged();
  bool separatePlanes = false;
  if (chroma == 3) separatePlanes = bits.U(1) != 0;
  std::uint64_t width = bits.Ue(), height = bits.Ue();
  if (bits.U(1) != 0) {
    const std::uint32_t format = separatePlanes ? 0 : chroma;
    const std::uint64_t left = bits.Ue(), right = bits.Ue(), top = bits.Ue(), bottom = bits.Ue();
    const std::uint64_t cropX = (left + right) * kSubWidth[format], cropY = (top + bottom) * kSubHeight[format];
    if (cropX >= width || cropY >= height) Damaged();
    width -= cropX;
    height -= cropY;
  }
  if (width > (1u << 30) || height > (1u << 30)) Damaged();
  return {static_cast<int>(width), static_cast<int>(height), 0, 0};
}

CodedSize ParseMpeg2Sequence(std::span<const unsigned char> header) {
  if (header.size() < 4) Damaged();
  CodedSize size;
  size.width = static_cast<int>(header[0] << 4 | header[1] >> 4);
  size.height = static_cast<int>((header[1] & 0x0F) << 8 | header[2]);
  // Aspect codes 2 to 4 give the frame's shape (4:3, 16:9, 2.21:1).
  static constexpr int kFrameAspects[5][2] = {{0, 0}, {0, 0}, {4, 3}, {16, 9}, {221, 100}};
  const int code = header[3] >> 4;
  if (code >= 2 && code <= 4 && size.width > 0 && size.height > 0) {
    size.sampleNum = kFrameAspects[code][0] * size.height;
    size.sampleDen = kFrameAspects[code][1] * size.width;
  }
  return size;
}

}  // namespace kalivue::clips
