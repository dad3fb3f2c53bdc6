// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/ShowMenu.h"

#include <utility>

#include <QSignalBlocker>

#include "base/OverShow.h"

namespace kalivue {

namespace {

// The reveals by number, as the menu names them.
constexpr const char* kRevealNames[] = {
    "Carré rentrant",
    "Carré sortant",
    "Cercle rentrant",
    "Cercle sortant",
    "Balayage vers le haut",
    "Balayage vers le bas",
    "Balayage vers la droite",
    "Balayage vers la gauche",
    "Stores verticaux",
    "Stores horizontaux",
    "Damier horizontal",
    "Damier vertical",
    "Dissolution aléatoire",
    "Ouverture verticale rentrante",
    "Ouverture verticale sortante",
    "Ouverture horizontale rentrante",
    "Ouverture horizontale sortante",
    "Bandes vers le bas à gauche",
    "Bandes vers le haut à gauche",
    "Bandes vers le bas à droite",
    "Bandes vers le haut à droite",
    "Barres aléatoires horizontales",
    "Barres aléatoires verticales",
};

}  // namespace

ShowMenu::ShowMenu(QWidget* parent)
    : QMenu(parent),
      radioGroup_(new QActionGroup(this)),
      transitionGroup_(new QActionGroup(this)),
      screenGroup_(new QActionGroup(this)) {
  // Exclusive-optional draws radio bullets yet lets every item be unmarked.
  radioGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  auto radio = [this](const QString& caption) {
    QAction* action = addAction(caption);
    action->setCheckable(true);
    radioGroup_->addAction(action);
    return action;
  };
  auto check = [this](const QString& caption) {
    QAction* action = addAction(caption);
    action->setCheckable(true);
    return action;
  };
  Chd = addAction(QStringLiteral("&Autre diaporama"));
  d5s = radio(QStringLiteral("Délai &3 s"));
  d10s = radio(QStringLiteral("Délai &5 s"));
  d15s = radio(QStringLiteral("Délai 1&0 s"));
  d20s = radio(QStringLiteral("Délai &15 s"));
  dm = radio(QStringLiteral("&Mode manuel"));
  Ambiancesonore1 = check(QStringLiteral("&Ambiance sonore"));
  Zoomautomatique1 = check(QStringLiteral("&Plein écran"));
  Infos1 = addAction(QStringLiteral("&Infos"));
  Quitter = radio(QStringLiteral("&Quitter"));
  addSeparator();
  Sousdossiers = check(QStringLiteral("&Sous-dossiers"));
  Ordrealeatoire = check(QStringLiteral("Ordre a&léatoire"));
  Sanssurveillance = check(QStringLiteral("Sa&ns surveillance"));
  Ecran = Level(QStringLiteral("É&cran"), ecranEntry_);
  Transitions = Level(QStringLiteral("&Transitions"), transitionsEntry_);
  auto transition = [this](const QString& caption, TransitionChoice choice) {
    QAction* action = Transitions->addAction(caption);
    action->setCheckable(true);
    action->setData(TransitionCode(choice));
    transitionGroup_->addAction(action);
  };
  transition(QStringLiteral("Aléatoires"), {TransitionMode::Random, 0});
  transition(QStringLiteral("Fondu enchaîné"), {TransitionMode::Fade, 0});
  transition(QStringLiteral("Aucune"), {TransitionMode::None, 0});
  Transitions->addSeparator();
  for (int number = 0; number < static_cast<int>(std::size(kRevealNames)); ++number)
    transition(QString::fromUtf8(kRevealNames[number]), {TransitionMode::Reveal, number});
  Fondflou = check(QStringLiteral("Fond &flou"));
  Legende = check(QStringLiteral("Lé&gende"));
  ShowOptionMarks(ShowOptions{});
  marks_[static_cast<int>(RadioItem::d10s)] = true;
  ShowMarks();
  // A click toggles a checkable radio item before anything else sees it;
  // put the marks back so only the handlers decide them.
  connect(radioGroup_, &QActionGroup::triggered, this, [this] { ShowMarks(); });
  // The two check items flip only through their handlers, which would
  // otherwise see the mark already flipped by the click.
  for (QAction* item :
       {Ambiancesonore1, Zoomautomatique1, Sousdossiers, Ordrealeatoire, Sanssurveillance, Fondflou, Legende})
    connect(item, &QAction::triggered, this, [item](bool checked) {
      const QSignalBlocker quiet(item);
      item->setChecked(!checked);
    });
}

QAction* ShowMenu::RadioAction(RadioItem item) const {
  switch (item) {
    case RadioItem::d5s: return d5s;
    case RadioItem::d10s: return d10s;
    case RadioItem::d15s: return d15s;
    case RadioItem::d20s: return d20s;
    case RadioItem::dm: return dm;
  }
  return nullptr;
}

bool ShowMenu::IsMarked(RadioItem item) const { return marks_[static_cast<int>(item)]; }

void ShowMenu::SetMarked(RadioItem item, bool marked) {
  marks_[static_cast<int>(item)] = marked;
  if (marked)  // a radio mark takes the mark from the others of its group
    for (auto& each : marks_) each = false;
  marks_[static_cast<int>(item)] = marked;
  ShowMarks();
}

void ShowMenu::ShowMarks() {
  Quitter->setChecked(false);
  for (RadioItem item : {RadioItem::d5s, RadioItem::d10s, RadioItem::d15s, RadioItem::d20s, RadioItem::dm})
    if (!IsMarked(item)) RadioAction(item)->setChecked(false);
  for (RadioItem item : {RadioItem::d5s, RadioItem::d10s, RadioItem::d15s, RadioItem::d20s, RadioItem::dm})
    if (IsMarked(item)) RadioAction(item)->setChecked(true);
}

void ShowMenu::ShowOptionMarks(const ShowOptions& options) {
  Sousdossiers->setChecked(options.subfolders);
  Ordrealeatoire->setChecked(options.shuffle);
  Sanssurveillance->setChecked(options.unattended);
  Fondflou->setChecked(options.fill == BackgroundFill::Blur);
  Legende->setChecked(options.caption);
  const int code = TransitionCode(options.transition);
  for (QAction* item : transitionGroup_->actions()) item->setChecked(item->data().toInt() == code);
}

std::optional<TransitionChoice> ShowMenu::TransitionPicked(const QAction* picked) const {
  if (!picked || picked->actionGroup() != transitionGroup_) return std::nullopt;
  return TransitionFromCode(picked->data().toInt());
}

void ShowMenu::ListScreens(const ScreenList& screens, const QString& current) {
  // Deletes the old items, which leave their group as they go.
  Ecran->clear();
  for (const ScreenInfo& screen : screens.screens) {
    QAction* item = Ecran->addAction(ScreenLabel(screen));
    item->setCheckable(true);
    item->setChecked(screen.name == current);
    item->setData(screen.name);
    screenGroup_->addAction(item);
  }
}

std::optional<QString> ShowMenu::ScreenPicked(const QAction* picked) const {
  if (!picked || picked->actionGroup() != screenGroup_) return std::nullopt;
  return picked->data().toString();
}

QMenu* ShowMenu::Level(const QString& caption, QAction*& entry) {
  if (WindowsPlaceThemselves()) return addMenu(caption);
  // Where the show holds its menus as parts of itself, a menu cannot open
  // beside another (a compositor maps such a popup unseen): the entry opens
  // the level below in the menu's place.
  auto* level = new QMenu(caption, this);
  entry = addAction(caption + QStringLiteral("\u2026"));
  return level;
}

QAction* ShowMenu::Popup() {
  QAction* picked = ExecMenuOverShow(*this, parentWidget(), QPoint(0, 0));
  for (const auto& [entry, level] : {std::pair{ecranEntry_, Ecran}, std::pair{transitionsEntry_, Transitions}}) {
    if (!picked || picked != entry) continue;
    if (level->isEmpty()) return nullptr;
    level->setActiveAction(level->actions().constFirst());
    return ExecMenuOverShow(*level, parentWidget(), QPoint(0, 0));
  }
  return picked;
}

}  // namespace kalivue
