# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced after lib.sh by the tests of the show on a second screen: weston's
# X11 backend nested in an Xvfb twice as wide gives two outputs side by side,
# X1 (960x540) and X2 (800x600): Wayland clients see them by those names (the
# backend sizes only outputs whose names start with X); X11 clients of its
# Xwayland (on $xwayland) see XWAYLAND0 and XWAYLAND1. The second
# output's window is moved beside the first, so that one screenshot of the
# host shows both: X1 at 0,0 and X2 at 960,0.
source "$here/../../scripts/xvfb.sh"
left_size=960x540
right_size=800x600
right_x=960

# start_two_screens [SCALE]: X2 at SCALE (1 by default), its 800x600 logical
# pixels then SCALE times as many on the host.
start_two_screens() {
  local scale=${1:-1}
  command -v Xwayland >/dev/null || { echo "SKIP: Xwayland is not installed"; exit 77; }
  command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit 77; }
  start_xvfb "$((right_x + 800 * scale))x$((600 * scale))" || fail "no Xvfb"
  host=$DISPLAY
  cat >"$work/weston.ini" <<INI
[core]
idle-time=0
[shell]
panel-position=none
[output]
name=X1
mode=$left_size
[output]
name=X2
mode=$right_size
scale=$scale
INI
  export WAYLAND_DISPLAY=kalivue-two
  weston --backend=x11-backend.so --output-count=2 --use-pixman --xwayland --socket="$WAYLAND_DISPLAY" \
    --config="$work/weston.ini" >"$work/weston.log" 2>&1 &
  weston_pid=$!
  if ! wait_for 20 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"; then
    echo "SKIP: weston did not start:"
    tail -5 "$work/weston.log"
    exit 77
  fi
  local right_window
  wait_for 10 grep -q "Output 'X2' enabled" "$work/weston.log" || fail "weston has no second output"
  wait_for 10 grep -q "xserver listening on display" "$work/weston.log" || fail "weston has no Xwayland"
  xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log")
  right_window=$(sed -n "s/.*x11 output $((800 * scale))x$((600 * scale)), window id \([0-9]*\).*/\1/p" "$work/weston.log")
  DISPLAY=$host xdotool windowmove "$right_window" "$right_x" 0
  unset DISPLAY
  wait_for 20 eval 'host_not 0,0,0 480 270 && host_not 0,0,0 1360 300' || fail "weston drew no desktop"
}

# start_on FOLDER [ARGUMENT...]: the test build of the program in FOLDER, a
# Wayland client of weston (an X11 client of its Xwayland with ON_X11=1), its
# show started.
start_on() {
  local folder=$1 session=(-u DISPLAY QT_QPA_PLATFORM=wayland)
  shift
  [ -n "${ON_X11:-}" ] && session=(-u WAYLAND_DISPLAY DISPLAY="$xwayland" QT_QPA_PLATFORM=xcb)
  rm -f "$input"
  mkfifo "$input"
  (cd "$folder" && exec env "${session[@]}" KALIVUE_TEST_INPUT="$input" "$KALIVUE" "$@") >"$work/kalivue.log" 2>&1 &
  kalivue_pid=$!
  wait_for 20 test -f "$page" || fail "no page file after start"
}

# host_shot NAME: both screens in one screenshot, kept under E2E_SHOTS.
host_shot() {
  mkdir -p "$E2E_SHOTS"
  local file=$E2E_SHOTS/two-screens-$test_name-$1.png
  import -display "$host" -window root "$file"
  echo "$file"
}

# host_colours COLOUR X Y [X Y...]: both screens in one screenshot show
# COLOUR at each point.
host_colours() { display_colours "$host" "$@"; }
host_not() { ! host_colours "$@"; }

# screens_level LEFT: with the menu open at the show's corner, LEFT host
# pixels from the host's left, C opens its Écran level in the menu's place:
# keys sent after it go to the level only once it is up.
screens_level() {
  send key C
  wait_for 5 host_colours 0,0,0 "$(($1 + 30))" 200 || fail "C did not close the menu for its Écran level"
  wait_for 5 host_not 0,0,0 "$(($1 + 30))" 10 || fail "C did not open the Écran level"
}
