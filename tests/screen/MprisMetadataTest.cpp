// SPDX-License-Identifier: GPL-3.0-or-later
// What the remote hears of the slide on screen, picture or clip.
#include <gtest/gtest.h>

#include "screen/MprisAdapter.h"

namespace kalivue {
namespace {

TEST(MprisMetadata, AClipIsTheShownItemAsAPictureIsWithoutArt) {
  MprisAdapter adapter({});
  adapter.SetPicture("/photos/été/a b.jpg");
  QVariantMap metadata = adapter.Metadata();
  // The URL is percent-encoded from the path's UTF-8 bytes: each é becomes %C3%A9 and the space
  // %20, while the slashes stay.
  const QString picture = QStringLiteral("file:///photos/%C3%A9t%C3%A9/a%20b.jpg");
  EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString(), picture);
  EXPECT_EQ(metadata.value(QStringLiteral("mpris:artUrl")).toString(), picture);

  // The same adapter goes from picture to clip, so an art URL left over from the picture would
  // show below.
  adapter.SetPicture("/photos/été/IMG_2.MOV");
  metadata = adapter.Metadata();
  EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString(),
            QStringLiteral("file:///photos/%C3%A9t%C3%A9/IMG_2.MOV"));
  EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("IMG_2.MOV"));
  // Asks for the key itself, since value() would give an empty string for a missing entry and an
  // empty one alike.
  EXPECT_FALSE(metadata.contains(QStringLiteral("mpris:artUrl")));
}

}  // namespace
}  // namespace kalivue
