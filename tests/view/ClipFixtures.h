// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QImage>

#include "TempDir.h"

namespace kalivue::test {

// Clips made with ffmpeg for the test, each at its first use.
class Clips {
 public:
  // Red, green, then blue, half a second each, with a tone under them.
  std::string Colours() {
    return Make("colours.mp4",
                "-f lavfi -i color=red:s=160x120:r=25:d=0.5 -f lavfi -i color=lime:s=160x120:r=25:d=0.5 "
                "-f lavfi -i color=blue:s=160x120:r=25:d=0.5 -f lavfi -i sine=frequency=440:duration=1.5 "
                "-filter_complex [0][1][2]concat=n=3:v=1:a=0[v] -map [v] -map 3 -c:v libx264 -pix_fmt yuv420p "
                "-c:a aac");
  }
  // Six seconds of yellow.
  std::string Long() {
    return Make("long.mp4", "-f lavfi -i color=yellow:s=160x120:r=25:d=6 -c:v libx264 -pix_fmt yuv420p");
  }
  // Stored landscape, red left and blue right, and tagged to be turned a
  // quarter: upright, as ffmpeg and mpv show it, blue is on top.
  std::string Portrait() {
    const std::string stored = Make("stored.mp4",
                                    "-f lavfi -i color=red:s=80x120:d=0.5 -f lavfi -i color=blue:s=80x120:d=0.5 "
                                    "-filter_complex [0][1]hstack -c:v libx264 -pix_fmt yuv420p");
    return Make("portrait.mp4", "-i " + stored + " -c copy -metadata:s:v:0 rotate=90");
  }
  std::string Vp9() {
    return Make("clip.webm", "-f lavfi -i color=blue:s=160x120:r=25:d=0.5 -c:v libvpx-vp9 -pix_fmt yuv420p");
  }
  std::string Mjpeg() {
    return Make("clip.avi", "-f lavfi -i color=lime:s=160x120:r=25:d=0.5 -c:v mjpeg -pix_fmt yuvj420p");
  }
  std::string AudioOnly() { return Make("tone.m4a", "-f lavfi -i sine=frequency=440:duration=1 -c:a aac"); }
  // The colours' first two kilobytes: no index, no frame.
  std::string Cut() {
    std::ifstream in(Colours(), std::ios::binary);
    std::vector<char> bytes(2048);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::string path = dir_ / "cut.mp4";
    std::ofstream(path, std::ios::binary).write(bytes.data(), in.gcount());
    return path;
  }
  std::string Path(const std::string& name) const { return dir_ / name; }

 private:
  std::string Make(const std::string& name, const std::string& args) {
    const std::string path = dir_ / name;
    if (!std::filesystem::exists(path)) {
      const std::string command = "ffmpeg -nostdin -v error -y " + args + " " + path;
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    return path;
  }

  testing::TempDir dir_;
};

enum class Hue { Red, Green, Blue, Yellow, Black, Other };

inline Hue HueOf(QRgb pixel) {
  const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
  auto high = [](int v) { return v > 180; };
  auto low = [](int v) { return v < 70; };
  if (high(r) && low(g) && low(b)) return Hue::Red;
  if (low(r) && high(g) && low(b)) return Hue::Green;
  if (low(r) && low(g) && high(b)) return Hue::Blue;
  if (high(r) && high(g) && low(b)) return Hue::Yellow;
  if (low(r) && low(g) && low(b)) return Hue::Black;
  return Hue::Other;
}

inline Hue CentreOf(const QImage& image) { return HueOf(image.pixel(image.width() / 2, image.height() / 2)); }

}  // namespace kalivue::test
