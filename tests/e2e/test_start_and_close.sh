#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The show screen covers the screen in black, keeps the screensaver away
# while it is up, and a close request from the window system ends the
# program and removes the page file.
if [ -z "${IN_SESSION_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
  IN_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"

monitor_log=$work/dbus.log
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  dbus-monitor --session "interface='org.freedesktop.ScreenSaver'" >"$monitor_log" 2>&1 &
  monitor_pid=$!
  # It has become a monitor once the bus took its name back.
  wait_for 10 grep -q 'member=NameLost' "$monitor_log" || fail "dbus-monitor did not start"
fi

empty=$work/empty
mkdir "$empty"
start_kalivue "$empty"
wait_for 10 eval '[ -n "$(show_window)" ]' || fail "no screen-sized show window"
# The page view has drawn the start's black page over the screen.
wait_for 10 test -s "$frames" || fail "no frame was drawn"
file=$(shot black)
max=$(convert "$file" -format '%[fx:maxima]' info:)
[ "$max" = 0 ] || fail "the screen is not all black (max $max)"

if [ -n "${monitor_pid:-}" ]; then
  wait_for 10 grep -q 'member=Inhibit' "$monitor_log" || fail "no screensaver inhibition asked"
fi

window_close
wait_end 10
[ ! -e "$page" ] || fail "the page file is still there after the close"
[ -n "${monitor_pid:-}" ] && kill "$monitor_pid"
echo "ok"
