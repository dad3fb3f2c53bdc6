// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QObject>
#include <QSize>
#include <QTimer>

#include "base/ScreenShape.h"
#include "screen/ScreenChoice.h"

namespace kalivue {

// The show's screen, and the one place that knows it: the screen chosen by
// name while it is there, else the primary one. It follows screens that come
// and go or change size or scale, and tells its listener each time the show's
// screen is another one or has another shape; the listener moves the window,
// the pieces over it and the page.
//
// The screens come from the window system, or from a list a test makes up.
// Everything here runs on the UI thread.
class ChosenScreen final : public QObject {
 public:
  using Source = std::function<ScreenList()>;

  explicit ChosenScreen(QString chosen, Source source = WindowSystemScreens);

  // The window system's screens, in its order.
  static ScreenList WindowSystemScreens();

  const ScreenInfo& Current() const { return current_; }
  ScreenList Screens() const { return source_(); }
  const QString& Chosen() const { return chosen_; }

  // The show's screen's size in logical pixels, and in device pixels.
  QSize Size() const { return current_.geometry.size(); }
  double DevicePixelRatio() const { return current_.dpr; }
  // Both, as the view is told them.
  ScreenShape Shape() const { return {Size(), DevicePixelRatio()}; }

  // Called with the show's screen whenever it changes.
  void OnChange(std::function<void(const ScreenInfo&)> listener) { listener_ = std::move(listener); }

  // A choice from the menu: that screen from now on, at once.
  void Choose(const QString& name);

  // Something about the screens changed: look again shortly, once however
  // many changes come in a burst (a screen unplugged sends several).
  void Recheck();
  // Looks again now.
  void CheckNow();

  // For tests: another source of screens, looked at from now on.
  void UseSource(Source source) { source_ = std::move(source); }

 private:
  void WatchScreens();
  void WatchScreen(QScreen* screen);

  QString chosen_;
  Source source_;
  ScreenInfo current_;
  std::function<void(const ScreenInfo&)> listener_;
  QTimer settle_;
};

}  // namespace kalivue
