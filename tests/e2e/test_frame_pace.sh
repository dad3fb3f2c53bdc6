#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A delay from the command line and a transition time from the settings
# file are both in force: the pages carry the transition's length, the view
# plays it that long, a picture stays the delay once it has ended, and the
# menu marks the delay, which none of its items offers, by an entry of its
# own. A bad value on the command line is one line and status 2.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 800x600 xc:'#ff0000' "$pictures/a.jpg"
convert -size 800x600 xc:'#00ff00' "$pictures/b.jpg"
convert -size 800x600 xc:'#0000ff' "$pictures/c.jpg"

for mistake in "--delay 0" "--delay 86401" "--transition-time 11"; do
  read -r -a arguments <<<"$mistake"
  status=0
  (cd "$work" && env -u DISPLAY "$KALIVUE" "${arguments[@]}") >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = 2 ] || fail "$mistake: exit status $status, not 2"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "$mistake: not one line: $(cat "$work/err")"
done

settings=$HOME/.config/kalivue/kalivue.conf
mkdir -p "$(dirname "$settings")"
printf '[show]\ntransitionTime=3\n' >"$settings"

# 6 s after a 3 s transition: 9 s between two changes, the first show's 7
# and 6 + 2 both told apart.
start_kalivue "$pictures" --delay 6
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"
grep -aq 'content="revealTrans(Duration=3,Transition=23)"' "$page" ||
  fail "the page does not carry the 3 s transition: $(grep -a Page-Enter "$page")"
wait_for 15 page_shows b.jpg || fail "no second slide"
first=$(page_time)
grep -aq 'revealTrans(Duration=3,' "$page" || fail "the second page lost the 3 s transition"

# The view plays b.jpg's transition for 3 s: its frames, logged with their
# times, span that long.
wait_for 15 still || fail "b.jpg's transition did not end"
span=$(awk '$1 == "T" { if (!run) start = $2; run = 1; end = $2 } $1 == "S" { if (run) last = end - start; run = 0 }
  END { if (run) last = end - start; printf "%.2f", last / 1e6 }' "$frames")
within 2.5 "$span" 3.4 || fail "the transition lasted ${span}s, not 3"

wait_for 20 page_shows c.jpg || fail "no third slide"
pace=$(seconds_between "$first" "$(page_time)")
within 8.95 "$pace" 10.4 || fail "${pace}s between slides, not the 6 s delay and the 3 s transition"
[ ! -s "$work/kalivue.log" ] || fail "the program said something: $(cat "$work/kalivue.log")"

# The menu's long delays, opened by their key: the delay of the command line
# is the last entry, alone marked. In the level's left margin, where a mark
# is drawn, only the last row has any dark pixel.
level_window() {
  local id menu show
  menu=$(menu_window) || return 1
  show=$(show_window)
  for id in $(xdotool search --onlyvisible --pid "$kalivue_pid" 2>/dev/null); do
    [ "$id" = "$menu" ] || [ "$id" = "$show" ] || {
      echo "$id"
      return
    }
  done
  return 1
}
open_menu
key eacute
wait_for 10 level_window >/dev/null || fail "é did not open the level of long delays"
eval "$(xdotool getwindowgeometry --shell "$(level_window)")"
file=$(shot long-delays)
marks=$(convert "$file" -crop "20x${HEIGHT}+${X}+${Y}" +repage -colorspace Gray -threshold 25% -negate \
  -format '%@' info:)
[[ $marks =~ ^[0-9]+x([0-9]+)\+[0-9]+\+([0-9]+)$ ]] || fail "no mark in the level of long delays ($marks)"
mark_top=${BASH_REMATCH[2]}
mark_bottom=$((mark_top + BASH_REMATCH[1]))
((mark_top > HEIGHT * 3 / 4 && mark_bottom < HEIGHT)) ||
  fail "the mark is not on the last entry alone: rows $mark_top to $mark_bottom of $HEIGHT ($file)"
key Escape Escape
wait_for 10 eval '! menu_open' || fail "Escape did not close the menu"

# Nothing was chosen: the settings file is as it was.
[ "$(cat "$settings")" = "$(printf '[show]\ntransitionTime=3')" ] || fail "the settings changed: $(cat "$settings")"
key Escape
wait_end 10
echo "ok"
