// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/ChosenScreen.h"

#include <utility>

#include <QGuiApplication>
#include <QScreen>

namespace kalivue {
namespace {

// A screen that comes or goes sends a burst of changes within a few tens of
// milliseconds; the show moves once, well within a second.
constexpr int kSettleMs = 150;

const ScreenInfo kNoScreen{QStringLiteral("?"), QRect(QPoint(0, 0), kNoScreenSize), 1.0, nullptr};

ScreenInfo Picked(const ScreenList& list, const QString& chosen) {
  const int index = PickScreen(list, chosen);
  return index < 0 ? kNoScreen : list.screens[static_cast<size_t>(index)];
}

}  // namespace

ChosenScreen::ChosenScreen(QString chosen, Source source) : chosen_(std::move(chosen)), source_(std::move(source)) {
  current_ = Picked(source_(), chosen_);
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, &ChosenScreen::CheckNow);
  WatchScreens();
}

ScreenList ChosenScreen::WindowSystemScreens() {
  ScreenList list;
  const QList<QScreen*> screens = QGuiApplication::screens();
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (QScreen* screen : screens) {
    if (screen == primary) list.primary = static_cast<int>(list.screens.size());
    list.screens.push_back({screen->name(), screen->geometry(), screen->devicePixelRatio(), screen});
  }
  return list;
}

void ChosenScreen::WatchScreens() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
    WatchScreen(screen);
    Recheck();
  });
  connect(app, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
    // Nobody may put a piece on it in the moment before the show moves.
    if (current_.handle == screen) current_.handle = nullptr;
    Recheck();
  });
  connect(app, &QGuiApplication::primaryScreenChanged, this, &ChosenScreen::Recheck);
  for (QScreen* screen : QGuiApplication::screens()) WatchScreen(screen);
}

void ChosenScreen::WatchScreen(QScreen* screen) {
  // A scale changed in the desktop's settings comes as a change of the
  // logical dots per inch, with or without a change of geometry.
  connect(screen, &QScreen::geometryChanged, this, &ChosenScreen::Recheck);
  connect(screen, &QScreen::logicalDotsPerInchChanged, this, &ChosenScreen::Recheck);
  connect(screen, &QScreen::physicalDotsPerInchChanged, this, &ChosenScreen::Recheck);
}

void ChosenScreen::Choose(const QString& name) {
  chosen_ = name;
  CheckNow();
}

void ChosenScreen::Recheck() { settle_.start(); }

void ChosenScreen::CheckNow() {
  settle_.stop();
  const ScreenList list = source_();
  // Every screen gone at once (a laptop's lid shut on its last one): the
  // show keeps its shape until one comes back.
  if (list.screens.empty()) return;
  ScreenInfo next = Picked(list, chosen_);
  // The same shape on another handle: the screen went and came back.
  if (next.SameShape(current_) && next.handle == current_.handle) return;
  current_ = std::move(next);
  if (listener_) listener_(current_);
}

}  // namespace kalivue
