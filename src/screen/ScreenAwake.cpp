// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/ScreenAwake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace kalivue {
namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage SaverCall(const QString& method) {
  return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

}  // namespace

ScreenAwake::ScreenAwake() : state_(std::make_shared<State>()) {}

ScreenAwake::~ScreenAwake() { Release(); }

void ScreenAwake::Hold(const QString& reason) {
  // Without a session bus address Qt would try to start one (a fork and a
  // wait): a desktop session always has the address.
  if (state_->asked && !state_->released) return;
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
  // Held again after a release (the frame woke): a new hold, while the old
  // one's answer, if still to come, is given back as it comes.
  if (state_->released) state_ = std::make_shared<State>();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  state_->asked = true;
  QDBusMessage call = SaverCall(QStringLiteral("Inhibit"));
  call << QCoreApplication::applicationName() << reason;
  // Asked without waiting: start-up must not wait for the desktop's answer.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [state = state_](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<unsigned> reply = *w;
    if (reply.isValid()) {
      state->cookie = reply.value();
      state->held = true;
      if (state->released) Send(state->cookie);  // released before the answer came
    }
    w->deleteLater();
  });
}

void ScreenAwake::Release() {
  if (!state_->asked || state_->released) return;
  state_->released = true;
  if (state_->held) Send(state_->cookie);
}

void ScreenAwake::Send(unsigned cookie) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = SaverCall(QStringLiteral("UnInhibit"));
  call << cookie;
  bus.call(call, QDBus::NoBlock);
}

}  // namespace kalivue
