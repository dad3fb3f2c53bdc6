// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/DecodeText.h"
#include "about/StoredTexts.h"

#include <gtest/gtest.h>

#include <QString>
#include <QUrl>

#include <string>

namespace kalivue {
namespace {

using namespace std::string_literals;

struct DecodeCase {
  const char* name;
  std::string key;
  std::string data;
  std::string expected;
};

TEST(DecodeText, Table) {
  // The s suffix builds a std::string with its full length, so bytes after a zero byte are kept; a
  // plain literal would stop at the first zero. The plain cases work out the same way: 0xc2 is
  // 194, and 194 - 97 leaves 97, the letter a; a zero byte against z (122) gives 0 - 122 + 256 =
  // 134, or 0x86.
  const DecodeCase cases[] = {
      {"empty data, empty key", "", "", ""},
      {"empty data, with key", "abcdefghi", "", ""},
      {"empty key gives the data back", "", "\x01\xff\x00z"s, "\x01\xff\x00z"s},
      {"one letter", "abcdefghi", "\xc2", "a"},
      // 'a' is 97: 10 - 97 + 256 = 169.
      {"below the key letter wraps", "abcdefghi", "\x0a", "\xa9"},
      {"equal to the key letter gives 0", "abcdefghi", "ab", "\x00\x00"s},
      // The tenth byte is taken against the key's first letter again.
      {"key wraps after nine", "abcdefghi",
       "bcdefghij"
       "b",
       "\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01"},
      {"zero data bytes", "zzzzzzzzz", "\x00\x00"s, "\x86\x86"},
      {"short key", "ab", "bdbd", "\x01\x02\x01\x02"},
  };
  for (const auto& c : cases) {
    const std::string plain = DecodeText(c.key, c.data);
    EXPECT_EQ(plain, c.expected) << c.name;
    EXPECT_EQ(plain.size(), c.data.size()) << c.name;
  }
}

TEST(DecodeText, RoundTripsEveryByteWithEveryKeyPosition) {
  std::string all;
  // 773 bytes: three full runs of the 256 values and five more. As 256 leaves 4 when divided by 9,
  // a value falls on another position of a nine-letter key in each run.
  for (int i = 0; i < 256 * 3 + 5; ++i) {
    all.push_back(static_cast<char>(i & 0xff));
  }
  for (const std::string key : {"mirabelle", "zzzzzzzzz", "a", "azertyuio"}) {
    const std::string scrambled = EncodeText(key, all);
    ASSERT_EQ(scrambled.size(), all.size());
    EXPECT_NE(scrambled, all) << key;
    EXPECT_EQ(DecodeText(key, scrambled), all) << key;
  }
  EXPECT_EQ(EncodeText("", "abc"), "abc");
  EXPECT_EQ(EncodeText("abc", ""), "");
}

TEST(StoredTexts, KeyIsNineLowercaseLetters) {
  ASSERT_EQ(CreditKey.size(), 9u);
  for (const char c : CreditKey) {
    EXPECT_TRUE(c >= 'a' && c <= 'z') << c;
  }
}

TEST(StoredTexts, CreditsDecodeToEightUtf8LinesWithSecondAndSixthBlank) {
  ASSERT_EQ(CreditLines.size(), 8u);
  for (std::size_t i = 0; i < CreditLines.size(); ++i) {
    const std::string plain = DecodeText(CreditKey, CreditLines[i]);
    // Blank lines are stored as entries too, so they skip the checks meant for text.
    if (i == 1 || i == 5) {
      EXPECT_TRUE(plain.empty()) << i;
      continue;
    }
    EXPECT_FALSE(plain.empty()) << i;
    // Each entry has to stay a single line: a line feed inside one would shift the lines of the
    // memo, which are compared with these entries by index.
    EXPECT_EQ(plain.find('\0'), std::string::npos) << i;
    EXPECT_EQ(plain.find('\n'), std::string::npos) << i;
    // Valid UTF-8 survives a round trip through QString unchanged.
    const QString text = QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size()));
    // fromUtf8 puts U+FFFD in place of malformed bytes, so those would come back changed.
    EXPECT_EQ(text.toUtf8().toStdString(), plain) << i;
  }
  EXPECT_NE(DecodeText(CreditKey, CreditLines[0]).find("Kalivue"), std::string::npos);
}

TEST(StoredTexts, ContactTargetIsAnOpenableUrl) {
  const std::string target = DecodeText(CreditKey, ContactTarget);
  // StrictMode makes a malformed address invalid, where the default mode would try to correct it.
  const QUrl url(QString::fromStdString(target), QUrl::StrictMode);
  EXPECT_TRUE(url.isValid());
  EXPECT_TRUE(url.scheme() == "mailto" || url.scheme() == "https") << target;
}

}  // namespace
}  // namespace kalivue
