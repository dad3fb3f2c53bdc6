// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/DisplayPower.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>

namespace kalivue {
namespace {

// Chooses how to switch the display's power, and holds two of the ways: one that does nothing, and
// one that sets a property of Mutter over the session bus. MakeDisplayPower tries the makers in
// turn, each giving null where its way is not offered, and falls back on the one that does
// nothing, so its caller needs no null check.
class NoDisplayPower final : public DisplayPower {
 public:
  const char* Name() const override { return "none"; }
  void SetDisplayOn(bool) override {}
};

const QString kMutter = QStringLiteral("org.gnome.Mutter.DisplayConfig");

class MutterDisplayPower final : public DisplayPower {
 public:
  const char* Name() const override { return "gnome-mutter"; }
  void SetDisplayOn(bool on) override {
    // PowerSaveMode: 0 on, 3 off (DPMS's levels).
    QDBusMessage set =
        QDBusMessage::createMethodCall(kMutter, QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // Properties.Set takes its value as a D-Bus variant, hence the QDBusVariant: a bare int would
    // give the call another signature.
    set << kMutter << QStringLiteral("PowerSaveMode") << QVariant::fromValue(QDBusVariant(on ? 0 : 3));
    QDBusConnection::sessionBus().send(set);
  }
};

}  // namespace

std::unique_ptr<DisplayPower> MakeNoDisplayPower() { return std::make_unique<NoDisplayPower>(); }

std::unique_ptr<DisplayPower> MakeMutterDisplayPower() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  // Asks the bus whether Mutter is there now, as SetDisplayOn sends without waiting and would not
  // learn of a failure.
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kMutter)) return nullptr;
  return std::make_unique<MutterDisplayPower>();
}

std::unique_ptr<DisplayPower> MakeDisplayPower() {
  const QString platform = QGuiApplication::platformName();
  const bool x11 = platform == QLatin1String("xcb");
  const bool wayland = platform.startsWith(QLatin1String("wayland"));
  std::unique_ptr<DisplayPower> power;
  if (x11) power = MakeX11DisplayPower();
  // Xwayland has no DPMS of its own: the compositor may still have a way.
  if (!power && (wayland || (x11 && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")))) {
    power = MakeWlrDisplayPower();
    if (!power) power = MakeKwinDisplayPower();
  }
  // Reached under X11 too, when none of the ways above was offered.
  if (!power && (x11 || wayland)) power = MakeMutterDisplayPower();
  return power ? std::move(power) : MakeNoDisplayPower();
}

}  // namespace kalivue
