# Sourced after lib.sh by the tests of the show on a second screen: weston's
# X11 backend nested in an Xvfb twice as wide gives two outputs side by side,
# X1 (960x540) and X2 (800x600): Wayland clients see them by those names (the
# backend sizes only outputs whose names start with X), X11 clients on
# weston's Xwayland see XWAYLAND0 and XWAYLAND1. The second
# output's window is moved beside the first, so that one screenshot of the
# host shows both: LEFT at 0,0 and RIGHT at 960,0.
source "$here/../../scripts/xvfb.sh"
left_size=960x540
right_size=800x600
right_x=960

start_two_screens() {
  command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit 77; }
  command -v Xwayland >/dev/null || { echo "SKIP: Xwayland is not installed"; exit 77; }
  start_xvfb 1760x600 || fail "no Xvfb"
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
INI
  export WAYLAND_DISPLAY=kalivue-two
  weston --backend=x11-backend.so --output-count=2 --use-pixman --xwayland --socket="$WAYLAND_DISPLAY" \
    --config="$work/weston.ini" >"$work/weston.log" 2>&1 &
  weston_pid=$!
  if ! wait_for 20 grep -q "xserver listening on display" "$work/weston.log"; then
    echo "SKIP: weston did not start:"
    tail -5 "$work/weston.log"
    exit 77
  fi
  local right_window
  right_window=$(sed -n "s/.*x11 output $right_size, window id \([0-9]*\).*/\1/p" "$work/weston.log")
  xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log")
  DISPLAY=$host xdotool windowmove "$right_window" "$right_x" 0
  unset DISPLAY
  wait_for 20 eval 'host_not 0,0,0 480 270 && host_not 0,0,0 1360 300' || fail "weston drew no desktop"
}

# start_on wayland|x11 FOLDER [ARGUMENT...]: the test build of the program in
# FOLDER, on weston as a Wayland client or on its Xwayland, its show started.
start_on() {
  local platform=$1 folder=$2 session
  shift 2
  if [ "$platform" = wayland ]; then
    session=(-u DISPLAY QT_QPA_PLATFORM=wayland)
  else
    session=(-u WAYLAND_DISPLAY DISPLAY="$xwayland" QT_QPA_PLATFORM=xcb)
  fi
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

# host_colours COLOUR X Y [X Y...]: one screenshot shows COLOUR at each point.
host_colours() {
  local colour=$1 file=$work/probe.png
  shift
  import -display "$host" -window root "$file" || return 1
  while (($# >= 2)); do
    near "$(pixel "$file" "$1" "$2")" "$colour" || return 1
    shift 2
  done
}

# host_not COLOUR X Y: the screenshot does not show COLOUR at X, Y.
host_not() {
  local file=$work/probe.png
  import -display "$host" -window root "$file" || return 1
  ! near "$(pixel "$file" "$2" "$3")" "$1"
}

# second_screen_show PLATFORM LEFT_NAME RIGHT_NAME: the show asked for the
# right screen by name shows its picture at its page's place there and
# leaves the left one untouched; its menu and its control bar come up on the
# right screen; the menu's Écran moves it to the left one at once, the choice
# is kept, and the next start is on the left one.
second_screen_show() {
  local platform=$1 left=$2 right=$3 pictures=$work/pictures untouched
  mkdir -p "$pictures"
  # Both red, so that the automatic step changes nothing under the probes.
  convert -size 400x300 xc:'#ff0000' "$pictures/a.jpg"
  convert -size 400x300 xc:'#ff0000' "$pictures/b.jpg"
  start_two_screens
  untouched=$(pixel "$(host_shot desktop)" 480 270)

  start_on "$platform" "$pictures" --screen "$right"
  # 400x300 centred on 800x600: at 200,150 of the right screen.
  wait_for 10 host_colours 255,0,0 1162 152 1558 448 || fail "the picture is not at its place on $right"
  host_colours 0,0,0 962 2 1758 598 1158 300 1562 300 || fail "$right is not black around the picture"
  host_colours "$untouched" 480 270 30 30 || fail "the show touched $left"
  grep -aq 'width:400; height:300; z-index:1; left:200; top:150' "$page" || fail "the page is not written for $right"
  host_shot on-right >/dev/null

  # The menu at the right screen's top-left corner.
  send key F1
  wait_for 5 eval '! host_colours 0,0,0 990 30' || fail "F1 did not open the menu at $right's corner"
  host_colours "$untouched" 30 30 || fail "the menu opened on $left"
  host_shot menu >/dev/null
  send key Escape
  wait_for 5 host_colours 0,0,0 990 30 || fail "Escape did not close the menu"

  # Manual mode: the bar's navy ends at the right screen's bottom-right corner.
  send key F1
  wait_for 5 eval '! host_colours 0,0,0 990 30' || fail "F1 did not open the menu"
  send key M
  wait_for 5 host_colours 0,0,128 1759 583 1510 583 || fail "the control bar is not at $right's bottom-right corner"
  host_shot bar >/dev/null
  send key Escape
  wait_for 5 host_colours 0,0,0 1759 583 || fail "Escape did not close the bar"

  # Écran, its first screen: the show moves to the left one at once.
  send key F1
  wait_for 5 eval '! host_colours 0,0,0 990 30' || fail "F1 did not open the menu"
  send key C
  host_shot screens-menu >/dev/null
  send key Return
  # 400x300 centred on 960x540: at 280,120.
  wait_for 5 host_colours 255,0,0 282 122 678 418 || fail "the menu did not move the show to $left"
  host_colours 0,0,0 2 2 958 538 || fail "$left is not black around the picture"
  host_not 255,0,0 1360 300 || fail "the picture stayed on $right"
  grep -aq 'left:280; top:120' "$page" || fail "the page is not written for $left"
  host_shot moved-left >/dev/null
  grep -q "^screen=$left\$" "$HOME/.config/kalivue/kalivue.conf" || fail "the choice of $left was not kept"
  quit

  # The next start, with no option: the screen chosen last time.
  rm -f "$page"
  start_on "$platform" "$pictures"
  wait_for 10 host_colours 255,0,0 282 122 678 418 || fail "the next start is not on $left"
  host_shot next-start >/dev/null
  quit
}
