// SPDX-License-Identifier: GPL-3.0-or-later
// The notice an unattended show gives for a failure, drawn on the show
// screen itself.
#include <gtest/gtest.h>

#include <QWidget>

#include "screen/ShowNotice.h"

namespace kalivue {
namespace {

// An unattended show can tell many failures in a row: each notice looks
// like the first.
TEST(ShowNotice, EveryNoticeHasTheSameSize) {
  QWidget show;
  show.resize(1920, 1080);
  ShowNotice notice(&show);
  notice.Tell(QStringLiteral("Fichier introuvable"));
  const QSize first = notice.size();
  const qreal firstFont = notice.font().pointSizeF();
  for (int told = 0; told < 3; ++told) notice.Tell(QStringLiteral("Fichier introuvable"));
  EXPECT_EQ(notice.size(), first);
  EXPECT_EQ(notice.font().pointSizeF(), firstFont);
  EXPECT_TRUE(notice.isVisibleTo(&show));
  EXPECT_EQ(notice.Text(), QStringLiteral("Fichier introuvable"));
}

}  // namespace
}  // namespace kalivue
