// SPDX-License-Identifier: GPL-3.0-or-later
// The rules that pick the show's screen, and how its one owner follows
// screens that come and go: a made-up list of screens stands in for the
// window system's.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <QWidget>

#include "screen/ChosenScreen.h"
#include "screen/ScreenChoice.h"
#include "screen/ShowMenu.h"

namespace kalivue {
namespace {

ScreenInfo Screen(const char* name, QRect geometry, double dpr = 1.0) {
  return {QString::fromUtf8(name), geometry, dpr, nullptr};
}

const ScreenInfo kLaptop = Screen("eDP-1", QRect(0, 0, 1280, 800), 2.0);
const ScreenInfo kTv = Screen("HDMI-1", QRect(1280, 0, 1920, 1080));
const ScreenInfo kNamedTwo = Screen("2", QRect(3200, 0, 800, 600));

TEST(ScreenChoice, ACommandLineValueIsANameOrANumberCountedFromOne) {
  const ScreenList list{{kLaptop, kTv}, 0};
  struct Case {
    const char* given;
    std::optional<QString> named;
  };
  const Case cases[] = {
      {"HDMI-1", QStringLiteral("HDMI-1")},
      {"eDP-1", QStringLiteral("eDP-1")},
      {"1", QStringLiteral("eDP-1")},
      {"2", QStringLiteral("HDMI-1")},
      {"0", std::nullopt},
      {"3", std::nullopt},
      {"-1", std::nullopt},
      {"hdmi-1", std::nullopt},
      {"VGA-1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenNamed(list, QString::fromUtf8(c.given)), c.named) << c.given;
  // A screen called "2" is that screen, not the second one.
  EXPECT_EQ(ScreenNamed({{kLaptop, kTv, kNamedTwo}, 0}, QStringLiteral("2")), QStringLiteral("2"));
}

TEST(ScreenChoice, TheChosenScreenWhileItIsThereElseThePrimary) {
  struct Case {
    ScreenList list;
    const char* chosen;
    int picked;
  };
  const Case cases[] = {
      {{{kLaptop, kTv}, 0}, "", 0},        // no choice: the primary
      {{{kLaptop, kTv}, 1}, "", 1},        // the primary wherever it stands
      {{{kLaptop, kTv}, 0}, "HDMI-1", 1},  // the chosen one
      {{{kLaptop}, 0}, "HDMI-1", 0},       // gone: the primary
      {{{kTv, kLaptop}, 1}, "HDMI-1", 0},  // back, listed in another order
      {{{kLaptop, kTv}, 7}, "VGA-1", 0},   // no primary known: the first
      {{{}, 0}, "HDMI-1", -1},             // no screen at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(PickScreen(c.list, QString::fromUtf8(c.chosen)), c.picked) << c.chosen << " of " << c.list.screens.size();
}

TEST(ScreenChoice, TheListSaysNumberNameSizeAndScale) {
  const ScreenList list{{kLaptop, kTv}, 0};
  EXPECT_EQ(ScreenTable(list), QStringLiteral("1  eDP-1  1280x800  scale 2  primary\n2  HDMI-1  1920x1080  scale 1\n"));
  EXPECT_EQ(ScreenNames(list), QStringLiteral("1 eDP-1 (1280x800), 2 HDMI-1 (1920x1080)"));
  EXPECT_EQ(ScreenLabel(kTv), QStringLiteral("HDMI-1 (1920 × 1080)"));
}

// The owner over a list the test changes, and what it told its listener.
struct Screens {
  ScreenList list{{kLaptop, kTv}, 0};
  std::vector<QString> told;

  ChosenScreen Owner(const char* chosen) {
    return ChosenScreen(QString::fromUtf8(chosen), [this] { return list; });
  }
};

TEST(ChosenScreen, FollowsTheChosenScreenAsItGoesAndComesBack) {
  Screens screens;
  ChosenScreen owner = screens.Owner("HDMI-1");
  owner.OnChange([&](const ScreenInfo& screen) { screens.told.push_back(screen.name); });
  EXPECT_EQ(owner.Current().name, QStringLiteral("HDMI-1"));
  EXPECT_EQ(owner.Size(), QSize(1920, 1080));

  screens.list = {{kLaptop}, 0};  // the TV unplugged
  owner.CheckNow();
  EXPECT_EQ(owner.Current().name, QStringLiteral("eDP-1"));
  EXPECT_EQ(owner.DevicePixelRatio(), 2.0);
  EXPECT_EQ(owner.Chosen(), QStringLiteral("HDMI-1"));  // still the choice

  screens.list = {{}, 0};  // the last one gone too: the show keeps its shape
  owner.CheckNow();
  EXPECT_EQ(owner.Current().name, QStringLiteral("eDP-1"));

  screens.list = {{kLaptop, kTv}, 0};  // the TV back
  owner.CheckNow();
  owner.CheckNow();  // nothing new: nothing told
  EXPECT_EQ(screens.told, (std::vector<QString>{QStringLiteral("eDP-1"), QStringLiteral("HDMI-1")}));
}

TEST(ChosenScreen, ASizeOrScaleChangeOfTheShowsScreenIsTold) {
  Screens screens;
  ChosenScreen owner = screens.Owner("");
  std::vector<ScreenInfo> told;
  owner.OnChange([&](const ScreenInfo& screen) { told.push_back(screen); });
  screens.list.screens[1].geometry = QRect(1280, 0, 1280, 720);  // another screen's mode: not ours
  owner.CheckNow();
  EXPECT_TRUE(told.empty());
  screens.list.screens[0].geometry = QRect(0, 0, 1920, 1200);
  owner.CheckNow();
  screens.list.screens[0].dpr = 1.5;
  owner.CheckNow();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].geometry.size(), QSize(1920, 1200));
  EXPECT_EQ(told[1].dpr, 1.5);
}

TEST(ChosenScreen, AChoiceMovesAtOnceAndAnUnknownOneMeansThePrimary) {
  Screens screens;
  ChosenScreen owner = screens.Owner("VGA-1");
  EXPECT_EQ(owner.Current().name, QStringLiteral("eDP-1"));
  int told = 0;
  owner.OnChange([&](const ScreenInfo&) { ++told; });
  owner.Choose(QStringLiteral("HDMI-1"));
  EXPECT_EQ(told, 1);
  EXPECT_EQ(owner.Current().name, QStringLiteral("HDMI-1"));
  // When the primary changes, the show follows it only without a choice.
  screens.list.primary = 1;
  owner.Choose(QString());
  EXPECT_EQ(told, 1);
  screens.list.primary = 0;
  owner.CheckNow();
  EXPECT_EQ(owner.Current().name, QStringLiteral("eDP-1"));
}

// The menu's Écran lists the screens of the moment it opens: a screen gone
// since leaves no item behind, and the one in use is marked.
TEST(ShowMenu, EcranListsTheScreensAfreshAtEachOpening) {
  QWidget show;
  ShowMenu menu(&show);
  menu.ListScreens(ScreenList{{kLaptop, kTv}, 0}, kTv.name);
  menu.ListScreens(ScreenList{{kLaptop}, 0}, kLaptop.name);
  const QList<QAction*> items = menu.Level(ChoiceKey::screen)->actions();
  ASSERT_EQ(items.size(), 1);
  EXPECT_TRUE(items.front()->isChecked());
  const std::optional<ShowMenu::ChoicePick> pick = menu.ChoicePicked(items.front());
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->key, ChoiceKey::screen);
  EXPECT_EQ(pick->value, kLaptop.name.toStdString());
}

// Below the seed's items, the menu offers the other choices in the order of
// their table, with their captions, and a pick names the value it makes.
TEST(ShowMenu, TheChoicesBelowTheSeedsItemsAreThoseOfTheTable) {
  QWidget show;
  ShowMenu menu(&show);
  QStringList below;
  bool pastSeparator = false;
  for (const QAction* item : menu.actions()) {
    if (pastSeparator && item->isSeparator()) break;  // the frame's sleep comes last, apart
    if (pastSeparator) below << item->text();
    pastSeparator = pastSeparator || item->isSeparator();
  }
  // With levels in the menu's place (Wayland), their entries end in "…".
  below.replaceInStrings(QStringLiteral("\u2026"), QString());
  EXPECT_EQ(below, QStringList({QStringLiteral("D&élai long"), QStringLiteral("&Sous-dossiers"),
                                QStringLiteral("Ordre a&léatoire"), QStringLiteral("Sa&ns surveillance"),
                                QStringLiteral("É&cran"), QStringLiteral("&Transitions"),
                                QStringLiteral("Durée des t&ransitions"), QStringLiteral("Fond &flou"),
                                QStringLiteral("Lé&gende"), QStringLiteral("&Durée des vidéos"),
                                QStringLiteral("S&on des vidéos"), QStringLiteral("P&hotos animées")}));

  ShowOptions options;
  options.fill = BackgroundFill::Blur;
  menu.ShowOptionMarks(options);
  const auto picked = [&](const QAction* item) {
    const std::optional<ShowMenu::ChoicePick> pick = menu.ChoicePicked(item);
    return pick ? std::string(Choice(pick->key).name) + "=" + pick->value : std::string("none");
  };
  EXPECT_EQ(picked(menu.Entry(ChoiceKey::fill)), "fill=black");  // marked: the pick unmarks it
  EXPECT_EQ(picked(menu.Entry(ChoiceKey::shuffle)), "shuffle=true");
  EXPECT_EQ(picked(menu.Quitter), "none");
  QStringList transitions;
  for (const QAction* item : menu.Level(ChoiceKey::transition)->actions()) {
    if (item->isSeparator()) continue;
    transitions << item->text();
    EXPECT_EQ(item->isChecked(), item == menu.Level(ChoiceKey::transition)->actions().constFirst());
  }
  ASSERT_EQ(transitions.size(), 26);
  EXPECT_EQ(transitions.mid(0, 4), QStringList({QStringLiteral("Aléatoires"), QStringLiteral("Fondu enchaîné"),
                                                QStringLiteral("Aucune"), QStringLiteral("Carré rentrant")}));
  EXPECT_EQ(transitions.back(), QStringLiteral("Barres aléatoires verticales"));
  const QAction* reveal = menu.Level(ChoiceKey::transition)->actions().at(4);
  EXPECT_EQ(picked(reveal), "transition=0");

  // The long delays below the seed's four, the transition's lengths; a
  // delay none of them offers has an entry of its own while it is marked.
  const auto captions = [](const QMenu* level) {
    QStringList texts;
    for (const QAction* item : level->actions())
      if (!item->isSeparator()) texts << item->text() + (item->isChecked() ? QStringLiteral(" *") : QString());
    return texts;
  };
  const QMenu* delays = menu.Level(ChoiceKey::delay);
  const QStringList longDelays{QStringLiteral("&30 s"), QStringLiteral("&1 min"), QStringLiteral("&5 min"),
                               QStringLiteral("15 &min"), QStringLiteral("1 &h")};
  EXPECT_EQ(captions(delays), longDelays);
  EXPECT_EQ(picked(delays->actions().at(2)), "delay=300");
  EXPECT_EQ(captions(menu.Level(ChoiceKey::transitionTime)),
            QStringList({QStringLiteral("&1 s"), QStringLiteral("&2 s *"), QStringLiteral("&3 s"),
                         QStringLiteral("&5 s"), QStringLiteral("1&0 s")}));
  for (const auto& [seconds, odd] : std::vector<std::pair<int, QString>>{{42, QStringLiteral("Délai 42 s *")},
                                                                         {120, QStringLiteral("Délai 2 min *")},
                                                                         {7200, QStringLiteral("Délai 2 h *")},
                                                                         {86399, QStringLiteral("Délai 86399 s *")}}) {
    MarkDelay(menu, seconds);
    EXPECT_EQ(captions(delays), QStringList(longDelays) << odd);
    EXPECT_EQ(picked(delays->actions().constLast()), "delay=" + std::to_string(seconds));
  }
  MarkDelay(menu, 900);
  EXPECT_EQ(captions(delays).at(3), QStringLiteral("15 &min *"));
  EXPECT_EQ(captions(delays).size(), 5);
  EXPECT_FALSE(menu.IsMarked(RadioItem::d10s));
  MarkDelay(menu, 10);
  EXPECT_TRUE(menu.IsMarked(RadioItem::d15s));
  EXPECT_EQ(captions(delays), longDelays);

  // A clip length set by hand, not among the level's, marks none of them.
  for (const auto& [seconds, marked] : std::vector<std::pair<int, QString>>{
           {120, QStringLiteral("&2 min")}, {0, QStringLiteral("&Sans limite")}, {45, QString()}}) {
    options.clipLength = seconds;
    menu.ShowOptionMarks(options);
    QStringList markedItems;
    for (const QAction* item : menu.Level(ChoiceKey::clipLength)->actions())
      if (item->isChecked()) markedItems << item->text();
    EXPECT_EQ(markedItems, marked.isEmpty() ? QStringList() : QStringList{marked}) << seconds;
  }
  options.livePhotos = LivePhotos::Motion;
  menu.ShowOptionMarks(options);
  EXPECT_EQ(picked(menu.Entry(ChoiceKey::livePhotos)), "livePhotos=still");
  EXPECT_EQ(picked(menu.Entry(ChoiceKey::clipSound)), "clipSound=true");
}

// The items below the seed's each have a key of their own: none takes the
// letter of another item of the menu.
TEST(ShowMenu, TheChoicesAcceleratorsAreTheirOwn) {
  QWidget show;
  ShowMenu menu(&show);
  const auto accelerator = [](const QAction* item) {
    const QString text = item->text();
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toCaseFolded() : QChar();
  };
  QList<QChar> seeds;
  bool pastSeparator = false;
  for (const QAction* item : menu.actions()) {
    if (item->isSeparator()) {
      pastSeparator = true;
      continue;
    }
    const QChar key = accelerator(item);
    SCOPED_TRACE(item->text().toStdString());
    ASSERT_FALSE(key.isNull());
    if (pastSeparator) {
      EXPECT_FALSE(seeds.contains(key));
    }
    seeds << key;
  }
}

}  // namespace
}  // namespace kalivue
