// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop entry and the AppStream metainfo offer the show every file
// the format tables take, pictures and clips.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/ClipFormat.h"
#include "pictures/PictureFormat.h"

namespace kalivue {
namespace {

std::string DataFile(const std::string& name) {
  std::ifstream in(std::string(KALIVUE_DATA_DIR) + "/" + name);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The type each extension has in the shared MIME database; an extension
// added to a table must be added here, and to the data files.
const std::map<std::string, std::string> kTypes = {
    {"bmp", "image/bmp"},   {"gif", "image/gif"},       {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"},
    {"jpe", "image/jpeg"},  {"jfif", "image/jpeg"},     {"png", "image/png"},   {"webp", "image/webp"},
    {"avif", "image/avif"}, {"heic", "image/heic"},     {"heif", "image/heif"}, {"hif", "image/heif"},
    {"jxl", "image/jxl"},   {"tif", "image/tiff"},      {"tiff", "image/tiff"}, {"mp4", "video/mp4"},
    {"m4v", "video/x-m4v"}, {"mov", "video/quicktime"}, {"3gp", "video/3gpp"},  {"mkv", "video/x-matroska"},
    {"webm", "video/webm"}, {"avi", "video/x-msvideo"}, {"mts", "video/mp2t"},  {"m2ts", "video/mp2t"},
};

TEST(MimeTypes, TheDataFilesOfferEveryExtensionOfBothTables) {
  const std::string desktop = DataFile("org.kalivue.Kalivue.desktop");
  const std::string metainfo = DataFile("org.kalivue.Kalivue.metainfo.xml");
  ASSERT_FALSE(desktop.empty());
  ASSERT_FALSE(metainfo.empty());
  const std::size_t line = desktop.find("\nMimeType=");
  ASSERT_NE(line, std::string::npos);
  const std::string offered = ";" + desktop.substr(line + 10, desktop.find('\n', line + 1) - line - 10);
  std::vector<std::string_view> extensions;
  for (const PictureFormat& format : PictureFormats())
    extensions.insert(extensions.end(), format.extensions.begin(), format.extensions.end());
  for (const ClipFormat& format : ClipFormats())
    extensions.insert(extensions.end(), format.extensions.begin(), format.extensions.end());
  for (std::string_view extension : extensions) {
    if (extension.empty()) continue;
    const auto type = kTypes.find(std::string(extension));
    ASSERT_NE(type, kTypes.end()) << "no MIME type known for ." << extension;
    EXPECT_NE(offered.find(";" + type->second + ";"), std::string::npos) << type->second << " in the desktop entry";
    EXPECT_NE(metainfo.find("<mediatype>" + type->second + "</mediatype>"), std::string::npos)
        << type->second << " in the metainfo";
  }
}

}  // namespace
}  // namespace kalivue
