# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the Wayland tests: a private weston on its headless backend, the
# test build of the program on it with only WAYLAND_DISPLAY set, its input
# pipe, screenshots and pixels. KALIVUE and E2E_SHOTS come from ctest.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

: "${KALIVUE:?path of the kalivue-test-input binary}"
source "$here/../support/session.sh"
unset DISPLAY
input=$work/input
weston_pid=
kalivue_pid=
bus_pids=()

cleanup() {
  [ -n "$kalivue_pid" ] && kill -KILL "$kalivue_pid" 2>/dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && stop_xvfb
  ((${#bus_pids[@]})) && kill "${bus_pids[@]}" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($test_name): $*" >&2
  [ -f "$work/kalivue.log" ] && tail -5 "$work/kalivue.log" >&2
  exit 1
}

source "$here/../support/wait.sh"

# start_weston WxH [SCALE]: weston's headless backend with its desktop shell,
# the output WxH logical pixels at SCALE (so WxH times SCALE device pixels).
# It has no seat: input goes through the test build's pipe. Skips the test
# (77) only when weston cannot start at all.
start_weston() {
  local size=$1 scale=${2:-1}
  command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit 77; }
  export WAYLAND_DISPLAY=kalivue-test
  weston --backend=headless-backend.so --use-pixman --debug --no-config --idle-time=0 \
    --socket="$WAYLAND_DISPLAY" --width="${size%x*}" --height="${size#*x}" --scale="$scale" \
    >"$work/weston.log" 2>&1 &
  weston_pid=$!
  if ! wait_for 20 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"; then
    echo "SKIP: weston did not start:"
    tail -5 "$work/weston.log"
    exit 77
  fi
}

# session_bus: a private session bus for the program, and a log of the
# screensaver calls on it in $work/dbus.log.
session_bus() {
  local address
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
  bus_pids+=($!)
  wait_for 10 test -s "$work/bus" || fail "no session bus"
  read -r address <"$work/bus"
  export DBUS_SESSION_BUS_ADDRESS=$address
  dbus-monitor --session "interface='org.freedesktop.ScreenSaver'" >"$work/dbus.log" 2>&1 &
  bus_pids+=($!)
  wait_for 5 grep -q NameAcquired "$work/dbus.log" || fail "dbus-monitor did not start"
}

# start_kalivue FOLDER [mixed]: the program in FOLDER, its show started, with
# only WAYLAND_DISPLAY set; "mixed" keeps DISPLAY too and lets the program
# choose.
start_kalivue() {
  local session=(-u DISPLAY QT_QPA_PLATFORM=wayland)
  [ "${2:-}" = mixed ] && session=(-u QT_QPA_PLATFORM)
  mkfifo "$input"
  (cd "$1" && exec env "${session[@]}" KALIVUE_TEST_INPUT="$input" "$KALIVUE") >"$work/kalivue.log" 2>&1 &
  kalivue_pid=$!
  wait_for 20 test -f "$page" || fail "no page file after start"
}

running() { kill -0 "$kalivue_pid" 2>/dev/null; }

# send LINE: one line of input, as TestInput.cpp reads them (key F1, move 0 1).
send() { echo "$*" >"$input"; }

# shot NAME: a screenshot of the whole output, kept under E2E_SHOTS.
shot() {
  local dir=$work/shots file
  mkdir -p "$dir" "$E2E_SHOTS"
  rm -f "$dir"/*.png
  (cd "$dir" && weston-screenshooter >/dev/null 2>&1) || return 1
  file=$E2E_SHOTS/wayland-$test_name-$1.png
  mv "$dir"/*.png "$file" || return 1
  echo "$file"
}

source "$here/../support/pixels.sh"

# screen_colour X Y COLOUR: the output shows COLOUR at X, Y now.
screen_colour() {
  local file
  file=$(shot probe) || return 1
  near "$(pixel "$file" "$1" "$2")" "$3"
}

# screen_colours COLOUR X Y [X Y...]: one screenshot shows COLOUR at each point.
screen_colours() {
  local colour=$1 file
  shift
  file=$(shot probe) || return 1
  while (($# >= 2)); do
    near "$(pixel "$file" "$1" "$2")" "$colour" || return 1
    shift 2
  done
}

page_shows() { grep -aq "src=\"[^\"]*/$1\"" "$page"; }

# quit: Escape ends the show, and with it the program.
quit() {
  send key Escape
  wait_for 10 eval '! running' || fail "Escape did not end the program"
  kalivue_pid=
}
