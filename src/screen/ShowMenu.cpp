// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/ShowMenu.h"

#include <utility>

#include <QSignalBlocker>

#include "base/OverShow.h"

namespace kalivue {

namespace {

QString Caption(const char* caption) { return QString::fromUtf8(caption); }
QString Caption(const std::string& caption) { return QString::fromStdString(caption); }

// A delay none of the menu's items offers, in the words of theirs.
QString OddDelayCaption(int seconds) {
  if (seconds % 3600 == 0) return QStringLiteral("Délai %1 h").arg(seconds / 3600);
  if (seconds % 60 == 0) return QStringLiteral("Délai %1 min").arg(seconds / 60);
  return QStringLiteral("Délai %1 s").arg(seconds);
}

}  // namespace

ShowMenu::ShowMenu(QWidget* parent) : QMenu(parent), radioGroup_(new QActionGroup(this)) {
  // Exclusive-optional draws radio bullets yet lets every item be unmarked.
  radioGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  auto radio = [this](const QString& caption) {
    QAction* action = addAction(caption);
    action->setCheckable(true);
    radioGroup_->addAction(action);
    return action;
  };
  Chd = addAction(QStringLiteral("&Autre diaporama"));
  d5s = radio(Caption(kDelays[0].caption));
  d10s = radio(Caption(kDelays[1].caption));
  d15s = radio(Caption(kDelays[2].caption));
  d20s = radio(Caption(kDelays[3].caption));
  static_assert(kDelays.size() == 4, "one delay item for each delay");
  dm = radio(QStringLiteral("&Mode manuel"));
  Ambiancesonore1 = CheckItem(Caption(Choice(ChoiceKey::music).caption));
  Zoomautomatique1 = CheckItem(Caption(Choice(ChoiceKey::fullScreen).caption));
  Infos1 = addAction(QStringLiteral("&Infos"));
  Quitter = radio(QStringLiteral("&Quitter"));
  addSeparator();
  for (const ShowChoice& choice : ShowChoices())
    if (!choice.seed || (choice.menu == MenuKind::Radio && choice.caption)) AddChoice(choice);
  addSeparator();
  Veille = addAction(Caption(Choice(ChoiceKey::awake).caption));
  Telecommande = addAction(Caption(Choice(ChoiceKey::remote).caption));
  OublierTelecommandes = addAction(QStringLiteral("O&ublier les télécommandes"));
  ShowOptionMarks(ShowOptions{});
  marks_[static_cast<int>(kDefaultDelayItem)] = true;
  ShowMarks();
  // A click toggles a checkable radio item before anything else sees it;
  // put the marks back so only the handlers decide them.
  connect(radioGroup_, &QActionGroup::triggered, this, [this] { ShowMarks(); });
}

QAction* ShowMenu::CheckItem(const QString& caption) {
  QAction* item = addAction(caption);
  item->setCheckable(true);
  // A check item flips only through its handler, which would otherwise see
  // the mark already flipped by the click.
  connect(item, &QAction::triggered, this, [item](bool checked) {
    const QSignalBlocker quiet(item);
    item->setChecked(!checked);
  });
  return item;
}

void ShowMenu::AddChoice(const ShowChoice& choice) {
  if (choice.menu == MenuKind::None) return;
  const std::size_t index = Index(choice.key);
  const QString caption = Caption(choice.caption);
  if (choice.menu == MenuKind::Check) {
    entries_[index] = CheckItem(caption);
    return;
  }
  if (WindowsPlaceThemselves()) {
    levels_[index] = addMenu(caption);
    entries_[index] = levels_[index]->menuAction();
  } else {
    // Where the show holds its menus as parts of itself, a menu cannot open
    // beside another (a compositor maps such a popup unseen): the entry
    // opens the level below in the menu's place.
    levels_[index] = new QMenu(caption, this);
    entries_[index] = addAction(caption + QStringLiteral("\u2026"));
  }
  levelGroups_[index] = new QActionGroup(this);
  FillLevel(choice.key, choice.values());
}

void ShowMenu::FillLevel(ChoiceKey key, const std::vector<ChoiceValue>& values) {
  QMenu* level = levels_[Index(key)];
  // Deletes the old items, which leave their group as they go.
  level->clear();
  for (const ChoiceValue& value : values) {
    if (value.seedItem) continue;
    if (value.apart) level->addSeparator();
    QAction* item = level->addAction(Caption(value.caption));
    item->setCheckable(true);
    item->setData(QString::fromStdString(value.text));
    levelGroups_[Index(key)]->addAction(item);
  }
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

void ShowMenu::MarkOtherDelay(std::optional<int> seconds) {
  DelayMarks::MarkOtherDelay(seconds);
  QMenu* level = levels_[Index(ChoiceKey::delay)];
  const QString value = seconds ? QString::number(*seconds) : QString();
  if (oddDelay_ && oddDelay_->data().toString() != value) {
    delete std::exchange(oddDelay_, nullptr);
    delete std::exchange(oddDelayApart_, nullptr);
  }
  bool offered = false;
  for (QAction* item : levelGroups_[Index(ChoiceKey::delay)]->actions()) {
    item->setChecked(item->data().toString() == value);
    offered = offered || item->isChecked();
  }
  if (!seconds || offered) return;
  oddDelayApart_ = level->addSeparator();
  oddDelay_ = level->addAction(OddDelayCaption(*seconds));
  oddDelay_->setCheckable(true);
  oddDelay_->setData(value);
  levelGroups_[Index(ChoiceKey::delay)]->addAction(oddDelay_);
  oddDelay_->setChecked(true);
}

void ShowMenu::ShowMarks() {
  Quitter->setChecked(false);
  for (RadioItem item : {RadioItem::d5s, RadioItem::d10s, RadioItem::d15s, RadioItem::d20s, RadioItem::dm})
    if (!IsMarked(item)) RadioAction(item)->setChecked(false);
  for (RadioItem item : {RadioItem::d5s, RadioItem::d10s, RadioItem::d15s, RadioItem::d20s, RadioItem::dm})
    if (IsMarked(item)) RadioAction(item)->setChecked(true);
}

void ShowMenu::ShowOptionMarks(const ShowOptions& options) {
  for (const ShowChoice& choice : ShowChoices()) {
    if (choice.seed) continue;
    const QString value = QString::fromStdString(choice.print(options));
    const std::size_t index = Index(choice.key);
    if (choice.menu == MenuKind::Check) {
      entries_[index]->setChecked(value == QString::fromStdString(OnValue(choice)));
      continue;
    }
    // A level filled as the menu opens is marked then.
    if (choice.values().empty()) continue;
    for (QAction* item : levelGroups_[index]->actions()) item->setChecked(item->data().toString() == value);
  }
}

std::optional<ShowMenu::ChoicePick> ShowMenu::ChoicePicked(const QAction* picked) const {
  if (!picked) return std::nullopt;
  // The seed's own items have no entry here, but the long delays' level.
  for (const ShowChoice& choice : ShowChoices()) {
    const std::size_t index = Index(choice.key);
    if (choice.menu == MenuKind::Check && picked == entries_[index]) {
      const std::vector<ChoiceValue> values = choice.values();
      return ChoicePick{choice.key, picked->isChecked() ? values.front().text : values.back().text};
    }
    if (levelGroups_[index] && picked->actionGroup() == levelGroups_[index])
      return ChoicePick{choice.key, picked->data().toString().toStdString()};
  }
  return std::nullopt;
}

void ShowMenu::ListScreens(const ScreenList& screens, const QString& current) {
  std::vector<ChoiceValue> values;
  for (const ScreenInfo& screen : screens.screens)
    values.push_back({screen.name.toStdString(), ScreenLabel(screen).toStdString()});
  FillLevel(ChoiceKey::screen, values);
  for (QAction* item : levelGroups_[Index(ChoiceKey::screen)]->actions())
    item->setChecked(item->data().toString() == current);
}

QAction* ShowMenu::Popup() {
  QAction* picked = ExecMenuOverShow(*this, parentWidget(), QPoint(0, 0));
  for (std::size_t index = 0; index < kChoiceCount; ++index) {
    QMenu* level = levels_[index];
    if (!picked || !level || picked != entries_[index]) continue;
    if (level->isEmpty()) return nullptr;
    level->setActiveAction(level->actions().constFirst());
    return ExecMenuOverShow(*level, parentWidget(), QPoint(0, 0));
  }
  return picked;
}

}  // namespace kalivue
