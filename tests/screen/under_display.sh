#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# under_display.sh x11|wayland COMMAND...: runs COMMAND as a client of a
# private Xvfb or of weston's headless backend.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../support/wait.sh"
server=$1
shift
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

case "$server" in
  x11)
    source "$here/../../scripts/xvfb.sh"
    start_xvfb 640x480 || { echo "SKIP: no Xvfb"; exit 77; }
    pid=$XVFB_PID
    unset WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=xcb
    ;;
  wayland)
    command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit 77; }
    export XDG_RUNTIME_DIR=$work WAYLAND_DISPLAY=kalivue-power
    weston --backend=headless-backend.so --use-pixman --no-config --socket="$WAYLAND_DISPLAY" \
      --width=640 --height=480 >"$work/weston.log" 2>&1 &
    pid=$!
    wait_for 20 test -S "$work/$WAYLAND_DISPLAY" || { echo "SKIP: weston did not start"; exit 77; }
    unset DISPLAY
    export QT_QPA_PLATFORM=wayland
    ;;
  *) echo "usage: $0 x11|wayland COMMAND..." >&2; exit 2 ;;
esac
# A session bus of the test's own, where no GNOME answers. Not exec'd: the
# server is ended on the way out.
status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
