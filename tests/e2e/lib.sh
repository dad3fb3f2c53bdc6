# Shared by the real-window tests: a private X server, a temporary home for
# the page file, the program started in a folder, screenshots and pixels.
# Each test script sources this file; KALIVUE and E2E_SHOTS come from ctest.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/xvfb.sh"

: "${KALIVUE:?path of the kalivue binary}"
: "${E2E_SHOTS:=$(mktemp -d)}"
test_name=$(basename "$0" .sh)
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export SDL_AUDIODRIVER=dummy
page=$XDG_RUNTIME_DIR/kalivue/page.htm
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

# wait_for SECONDS COMMAND...: polls until COMMAND succeeds.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# start_kalivue FOLDER: the program in FOLDER, on a fresh screen.
start_kalivue() {
  start_xvfb "${SCREEN_SIZE:-1024x768}"
  (cd "$1" && exec "$KALIVUE") >"$work/kalivue.log" 2>&1 &
  kalivue_pid=$!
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

# pixel FILE X Y: "r,g,b" in 0..255.
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

# near "r,g,b" "r,g,b": colours equal within a small tolerance.
near() {
  local IFS=,
  read -r a1 a2 a3 <<<"$1"
  read -r b1 b2 b3 <<<"$2"
  local d=$(((a1 - b1) ** 2 + (a2 - b2) ** 2 + (a3 - b3) ** 2))
  ((d < 300))
}

# screen_colour X Y COLOUR: the screen shows COLOUR at X, Y now.
screen_colour() {
  local file=$work/probe.png
  import -display "$DISPLAY" -window root "$file"
  near "$(pixel "$file" "$1" "$2")" "$3"
}

# page_shows NAME: the page file names NAME as its picture.
page_shows() { grep -aq "src=\"[^\"]*/$1\"" "$page"; }

has_transition() { grep -aq 'Page-Enter' "$page"; }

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
