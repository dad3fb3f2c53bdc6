// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include "screen/DisplayPower.h"
#include "show/AwakeClock.h"

namespace kalivue {

// The frame's sleep: when it falls asleep and wakes, by its schedule or the
// viewer's gestures, and the display's power with it. What sleeps with the
// frame (the show, the music, the picture) listens to Changed.
//
// It looks at the wall clock at each of the clock's looks, a minute apart at
// most, and works the state out afresh each time: a suspend, a change of
// summer time or a clock set late by the network are caught up at the next
// look. Without a schedule nothing but a gesture changes the state, and no
// timer runs.
//
// UI thread only.
class FrameSleep final : public QObject {
  Q_OBJECT

 public:
  using Clock = std::function<QDateTime()>;

  // How long after falling asleep the display goes dark: the fade to black
  // first, and after a gesture the notice that says until when.
  static constexpr int kDarkAfterMs = 2000;
  static constexpr int kDarkAfterGestureMs = 6000;

  using PowerMaker = std::function<std::unique_ptr<DisplayPower>()>;

  // The display's power is made when first asked for: a frame that never
  // sleeps opens no connection for it.
  explicit FrameSleep(
      AwakeClock clock, PowerMaker makePower, Clock now = [] { return QDateTime::currentDateTime(); },
      QObject* parent = nullptr);

  // The schedule in force from now on (nothing: always awake but for the
  // gestures), looked at at once: the frame may fall asleep there and then.
  void SetSchedule(std::optional<AwakeSchedule> schedule);
  bool Asleep() const { return asleep_; }

  // A key, the pointer, the remote's Play: awake for AwakeClock::kWakeSpell.
  // The remote's Stop, the menu: asleep until the schedule wakes the frame.
  // Each says in Notice when the frame sleeps or wakes next.
  void WakeUp();
  void SleepNow();

  // Looks at the clock now, and from then on at the clock's looks.
  void Look();

  // For tests: when the next look is due (invalid: none), and the delays
  // before the display goes dark.
  QDateTime NextLook() const { return nextLook_; }
  void SetDarkDelays(int afterMs, int afterGestureMs);

 signals:
  // The frame fell asleep (true) or woke (false).
  void Changed(bool asleep);
  // What to tell the viewer for a moment, in French.
  void Notice(const QString& text);

 private:
  void Become(bool asleep, bool byGesture);
  void Gesture(const std::function<void(const QDateTime&)>& gesture);
  void SetDisplayOn(bool on);

  AwakeClock clock_;
  PowerMaker makePower_;
  std::unique_ptr<DisplayPower> power_;
  Clock now_;
  QTimer look_;
  QTimer dark_;  // the display turned off once the frame has gone black
  QDateTime nextLook_;
  int darkAfterMs_ = kDarkAfterMs;
  int darkAfterGestureMs_ = kDarkAfterGestureMs;
  bool asleep_ = false;
};

}  // namespace kalivue
