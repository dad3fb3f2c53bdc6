# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced after lib.sh by the tests that drive the show as the desktop's
# remote does: a private session bus, removed on exit, and the program's
# MPRIS player on it.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS
trap 'kill "$(cat "$work/bus.pid")" 2>/dev/null; cleanup' EXIT

player=(gdbus call --session --dest org.mpris.MediaPlayer2.kalivue --object-path /org/mpris/MediaPlayer2)
# remote METHOD: the player's method, as a remote calls it.
remote() { "${player[@]}" --method "org.mpris.MediaPlayer2.Player.$1" >/dev/null; }
property() { "${player[@]}" --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player "$1"; }
status_is() { property PlaybackStatus | grep -q "'$1'"; }
