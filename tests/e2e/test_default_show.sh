#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# With no option and no settings file the show is the one it always was:
# its slide page byte for byte the page writer's golden page, 7 s between
# slides, one window, nothing said, and no settings file written.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
# The golden page's picture: 2000 x 1000, shown at 1024 x 512.
convert -size 2000x1000 xc:'#ff0000' "$pictures/wide.jpg"
convert -size 800x600 xc:'#0000ff' "$pictures/z.jpg"
[ ! -e "$HOME/.config/kalivue" ] || fail "a settings folder before the start"

start_kalivue "$pictures"
wait_for 10 page_shows wide.jpg || fail "wide.jpg did not come first"
first=$(page_time)
folder=$(sed -n 's|.*<img src="\(.*\)/wide.jpg".*|\1|p' "$page")
[ "$(realpath "$folder")" = "$(realpath "$pictures")" ] || fail "the page names another folder: $folder"
expected=$(sed "s|@DIR@|$folder|" "$here/../page/golden/picture-transition.htm"; echo x)
actual=$(cat "$page"; echo x)
[ "$actual" = "$expected" ] || fail "the page is not the golden page: $(diff <(echo "$expected") <(echo "$actual") | head -5)"

wait_for 15 page_shows z.jpg || fail "no second slide"
pace=$(seconds_between "$first" "$(page_time)")
within 6.95 "$pace" 8.4 || fail "not 7 s between slides: ${pace}s"
windows=$(xdotool search --onlyvisible --pid "$kalivue_pid" 2>/dev/null | wc -l)
[ "$windows" -eq 1 ] || fail "$windows windows shown, not the show screen alone"
# Nothing listens on the network unless asked to.
listening=$(ss -Hltunp 2>/dev/null | grep "pid=$kalivue_pid," || true)
[ -z "$listening" ] || fail "the program listens: $listening"
[ ! -s "$work/kalivue.log" ] || fail "the program said something: $(cat "$work/kalivue.log")"
[ ! -e "$HOME/.config/kalivue/kalivue.conf" ] || fail "a settings file was written: $(cat "$HOME/.config/kalivue/kalivue.conf")"
key Escape
wait_end 10
echo "ok"
