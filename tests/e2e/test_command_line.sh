#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command line: a folder or a picture to show, from anywhere; help and
# version without any display; each mistake one line on stderr and status 2,
# read before any display is looked for.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
for picture in a.jpg:ff0000 b.bmp:00ff00 c.gif:0000ff; do
  convert -size 800x600 "xc:#${picture#*:}" "$pictures/${picture%%:*}"
done

# run_without_display ARGS...: status, stdout and stderr of the program with
# no display at all, in the working folder $work.
run_without_display() {
  status=0
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${run_as[@]}" "$KALIVUE" "$@") \
    >"$work/out" 2>"$work/err" || status=$?
}

for option in --help -h --version -v; do
  run_without_display "$option"
  [ "$status" = 0 ] || fail "$option: exit status $status"
  [ -s "$work/out" ] && [ ! -s "$work/err" ] || fail "$option: not on stdout alone"
done
grep -q '^Usage: kalivue \[options\] \[FOLDER|FILE\]$' "$work/out" && fail "-v printed the help"
run_without_display --help
grep -q '^Usage: kalivue \[options\] \[FOLDER|FILE\]$' "$work/out" || fail "no usage line: $(cat "$work/out")"
run_without_display --version
grep -qx 'kalivue [0-9.]*' "$work/out" || fail "no version line: $(cat "$work/out")"

as_nobody
mkdir -m 000 "$work/locked"
mistakes=(
  "--bogus|Unknown option 'bogus'"
  "$pictures $pictures|one folder at most"
  "$work/missing|does not exist"
  "$work/locked|cannot read the folder"
  "-platform|Missing value after '-platform'"
)
for mistake in "${mistakes[@]}"; do
  read -r -a arguments <<<"${mistake%%|*}"
  says=${mistake#*|}
  [ "${arguments[0]}" = "$work/locked" ] && [ "$program_uid" -eq 0 ] && continue
  run_without_display "${arguments[@]}"
  [ "$status" = 2 ] || fail "${arguments[*]}: exit status $status, not 2"
  [ ! -s "$work/out" ] || fail "${arguments[*]}: something on stdout"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "${arguments[*]}: not one line: $(cat "$work/err")"
  grep -q "^kalivue: .*$says" "$work/err" || fail "${arguments[*]}: unclear: $(cat "$work/err")"
done
# With a display too, a mistake opens no window: the program ends at once
# and writes no slide page.
start_xvfb
status=0
(cd "$work" && exec "${run_as[@]}" "$KALIVUE" --bogus) 2>"$work/err" || status=$?
[ "$status" = 2 ] || fail "with a display: exit status $status, not 2"
[ ! -e "$page" ] || fail "a mistake wrote a slide page"
stop_xvfb

# launch_with ARGS...: the program started in $work with ARGS.
launch_with() {
  start_xvfb 1024x768
  (cd "$work" && exec "${run_as[@]}" "$KALIVUE" "$@") >"$work/kalivue.log" 2>&1 &
  kalivue_pid=$!
  wait_for 20 test -f "$page" || fail "$*: no page file after start"
}

# A folder given, with one of Qt's own options: its first picture first.
launch_with -platform xcb "$pictures"
wait_for 5 page_shows a.jpg || fail "the folder given did not start at a.jpg"
wait_for 6 screen_colour 512 384 255,0,0 || fail "a.jpg is not on screen"
key Escape
wait_end 10
stop_xvfb

# A picture given: its folder, starting there, then on in order and round.
launch_with "$pictures/b.bmp"
wait_for 5 page_shows b.bmp || fail "the picture given was not shown first"
wait_for 6 screen_colour 512 384 0,255,0 || fail "b.bmp is not on screen"
for next in c.gif a.jpg; do
  key Next
  wait_for 3 page_shows "$next" || fail "Page Down did not go on to $next"
done
key Escape
wait_end 10
echo "ok"
