# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the real-window tests: a private X server, a temporary home for
# the page file, the program started in a folder, screenshots and pixels.
# Each test script sources this file; KALIVUE and E2E_SHOTS come from ctest.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/xvfb.sh"

: "${KALIVUE:?path of the kalivue binary}"
source "$here/../support/session.sh"
# The page view logs each frame it draws here: "T <microseconds>" during a
# transition, "S <microseconds>" otherwise.
frames=$work/frames.log
export KALIVUE_FRAME_LOG=$frames
kalivue_pid=

cleanup() {
  [ -n "$kalivue_pid" ] && kill -KILL "$kalivue_pid" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($test_name): $*" >&2
  exit 1
}

source "$here/../support/wait.sh"

# The program runs as this user's id unless as_nobody says otherwise.
program_uid=$(id -u)
run_as=()

# as_nobody: when the tests run as root, the program runs as nobody, so that
# file modes stop it as they stop any user (they do not stop root).
as_nobody() {
  [ "$(id -u)" -eq 0 ] || return 0
  chmod 755 "$work"
  chown nobody:nogroup "$XDG_RUNTIME_DIR" "$HOME"
  local prefix=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  if ! "${prefix[@]}" test -x "$KALIVUE"; then
    echo "nobody cannot run $KALIVUE: the program runs as root"
    return 0
  fi
  run_as=("${prefix[@]}")
  program_uid=$(id -u nobody)
}

# launch_kalivue FOLDER [OPTION...]: the program in FOLDER, on a fresh
# screen (one screen for the whole test: a second launch reuses it).
launch_kalivue() {
  local folder=$1
  shift
  [ -n "${XVFB_PID:-}" ] || start_xvfb "${SCREEN_SIZE:-1024x768}"
  (cd "$folder" && exec "${run_as[@]}" "$KALIVUE" "$@") >"$work/kalivue.log" 2>&1 &
  kalivue_pid=$!
}

# start_kalivue FOLDER [OPTION...]: launched, and its show started.
start_kalivue() {
  launch_kalivue "$@"
  wait_for 20 test -f "$page" || fail "no page file after start"
}

running() { kill -0 "$kalivue_pid" 2>/dev/null; }

# wait_end SECONDS: the program has ended by itself.
wait_end() {
  wait_for "$1" eval '! running' || fail "the program did not end"
  wait "$kalivue_pid" 2>/dev/null || true
  kalivue_pid=
}

# shot NAME: a screenshot, kept under E2E_SHOTS for a person to look at.
shot() {
  mkdir -p "$E2E_SHOTS"
  local file=$E2E_SHOTS/$test_name-$1.png
  import -display "$DISPLAY" -window root "$file"
  echo "$file"
}

source "$here/../support/pixels.sh"

# screen_colour X Y COLOUR: the screen shows COLOUR at X, Y now.
screen_colour() {
  local file=$work/probe.png
  import -display "$DISPLAY" -window root "$file"
  near "$(pixel "$file" "$1" "$2")" "$3"
}

# page_shows NAME: the page file names NAME as its picture.
page_shows() { grep -aq "src=\"[^\"]*/$1\"" "$page"; }

has_transition() { grep -aq 'Page-Enter' "$page"; }

# page_stamp: changes each time the page is written.
page_stamp() { stat -c '%i %.9Y %s' "$page" 2>/dev/null || echo none; }

# page_written_since STAMP: the page was written whole since STAMP.
page_written_since() {
  [ "$(page_stamp)" != "$1" ] && tail -c 9 "$page" | grep -aq '</html>'
}

# stepped_since STAMP: a page without the transition line (a step by hand)
# was written since STAMP. In automatic mode it tells a key's step from a
# tick of the show, which is what makes it a sign that the key was taken.
stepped_since() { page_written_since "$1" && ! has_transition; }

# step KEY NAME WHY: KEY steps by hand to the picture NAME; fails with WHY.
step() {
  local before name=$2
  before=$(page_stamp)
  key "$1"
  wait_for 10 eval 'stepped_since "$before" && page_shows "$name"' || fail "$3"
}

# page_time: when the page was last written, in seconds since the epoch.
page_time() { stat -c %.9Y "$page"; }

now() { date +%s.%N; }

# seconds_between FROM TO: TO - FROM, in seconds.
seconds_between() { echo "$2 - $1" | bc; }

# within LOW VALUE HIGH: LOW < VALUE < HIGH.
within() { (($(echo "$1 < $2 && $2 < $3" | bc))); }

# still: the page view's last frame was no transition frame. Once a picture
# is on screen, its reveal has ended.
still() { [ "$(tail -n 1 "$frames" 2>/dev/null | cut -c1)" = S ]; }

key() { xdotool key --clearmodifiers "$@"; }

# show_window: the id of the program's window that covers the whole screen.
show_window() {
  local id size=${SCREEN_SIZE:-1024x768}
  for id in $(xdotool search --onlyvisible --pid "$kalivue_pid" 2>/dev/null); do
    if xdotool getwindowgeometry "$id" | grep -q "Geometry: $size"; then
      echo "$id"
      return
    fi
  done
}

# window_close: asks the show screen to close as a window manager would.
window_close() { "$E2E_TOOLS/send-close" "$(show_window)"; }

# menu_window: the id of the show's menu, at the screen's top-left corner.
menu_window() {
  local id size=${SCREEN_SIZE:-1024x768} geometry
  for id in $(xdotool search --onlyvisible --pid "$kalivue_pid" 2>/dev/null); do
    geometry=$(xdotool getwindowgeometry "$id")
    if grep -q 'Position: 0,0 ' <<<"$geometry" && ! grep -q "Geometry: $size" <<<"$geometry"; then
      echo "$id"
      return
    fi
  done
  return 1
}
menu_open() { menu_window >/dev/null; }

# open_menu: F1, and the menu is up to take the next key.
open_menu() {
  key F1
  wait_for 10 menu_open || fail "F1 did not open the menu"
}

# bar_window: the id of the control bar (258 x 33).
bar_window() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Kalivue$' 2>/dev/null); do
    if xdotool getwindowgeometry "$id" | grep -q 'Geometry: 258x33$'; then
      echo "$id"
      return
    fi
  done
  return 1
}

# manual_mode: "Mode manuel" chosen in the menu, and the bar up with the
# pointer and the keyboard on it.
manual_mode() {
  open_menu
  key m
  wait_for 10 bar_window >/dev/null || fail "manual mode did not show the control bar"
  on_bar
}

# picker_window: the id of the folder picker of "&Autre diaporama".
picker_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$kalivue_pid" 2>/dev/null); do
    if [ "$(xdotool getwindowname "$id")" = 'Choisissez un dossier :' ]; then
      echo "$id"
      return
    fi
  done
  return 1
}
picker_open() { picker_window >/dev/null; }

# open_picker: "&Autre diaporama" chosen, and the picker up with the keyboard.
open_picker() {
  local id
  open_menu
  key a
  wait_for 10 picker_open || fail "the folder picker did not open"
  id=$(picker_window)
  xdotool windowfocus --sync "$id"
}

# --- Hostile folders -------------------------------------------------------

# make_hostile SET...: the prepared folders under $work/hostile.
make_hostile() {
  "$here/hostile/make_folders.sh" "$E2E_TOOLS/make-hostile-folders" "$work/hostile" "$@"
}

# fingerprint FOLDER: every entry's name, kind, size, time, inode and link
# target, and every regular file's content, to show nothing was changed.
fingerprint() {
  (
    cd "$1"
    find . -printf '%p|%y|%s|%T@|%i|%l\n' | LC_ALL=C sort
    find . -type f -readable -print0 | LC_ALL=C sort -z | xargs -0r md5sum
  ) | md5sum
}

# The messages the program has reported so far, a line each.
messages() { grep -a '^Kalivue : ' "$work/kalivue.log" || true; }
message_count() { messages | wc -l; }

# message_box: the id of the error box, a window titled "Kalivue" that is
# neither the show screen nor the control bar (258 x 33).
message_box() {
  local id show
  show=$(show_window)
  for id in $(xdotool search --onlyvisible --name '^Kalivue$' 2>/dev/null); do
    [ "$id" = "$show" ] && continue
    xdotool getwindowgeometry "$id" | grep -q 'Geometry: 258x33$' && continue
    echo "$id"
    return
  done
  return 1
}

# close_box: answers the error box with Return.
close_box() {
  local id
  wait_for 10 message_box >/dev/null || fail "no error box came up"
  id=$(message_box)
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  xdotool windowfocus --sync "$id"
  xdotool key Return
  wait_for 10 eval '! message_box >/dev/null' || fail "the error box did not close"
}

# on_bar: the pointer and the keyboard on the control bar, which takes the
# keys in manual mode (258 x 33 at 766, 735 on a 1024 x 768 screen).
on_bar() {
  local id
  xdotool mousemove 774 751
  id=$(bar_window) || fail "no control bar"
  xdotool windowfocus --sync "$id"
}

# nothing_written_outside_page_folder: the home and runtime folders hold
# nothing but the page folder and the remembered choices.
nothing_written_outside_page_folder() {
  local extra
  extra=$(find "$HOME" "$XDG_RUNTIME_DIR" -mindepth 1 -not -path "$XDG_RUNTIME_DIR/kalivue" \
    -not -path "$XDG_RUNTIME_DIR/kalivue/*" -not -path "$HOME/.config" -not -path "$HOME/.config/kalivue" \
    -not -path "$HOME/.config/kalivue/kalivue.conf")
  [ -z "$extra" ] || fail "files written outside the page folder: $extra"
}
