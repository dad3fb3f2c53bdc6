#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Started on a share whose server does not answer: the screen is covered in
# black at once and Escape still ends the program; once the share answers,
# the show begins by itself. Needs FUSE (fuse3, python3-fusepy, /dev/fuse).
source "$(dirname "$0")/lib.sh"
source "$here/hung/fuse.sh"
source_folder=$work/served
share=$work/share
gone=$work/gone
mkdir -p "$source_folder" "$share"
convert -size 800x600 xc:'#ff0000' "$source_folder/a.jpg"
convert -size 800x600 xc:'#00ff00' "$source_folder/b.jpg"
serve_fuse "$share" failing_share "$source_folder" "$share" "$gone"
# The kernel keeps what it learnt of the share's top folder for a second:
# past that, entering it asks the server.
sleep 1.5

# The server is gone before the program starts (given the folder: a `cd`
# into the share would wait here too).
touch "$gone"
launch_kalivue "$work" "$share"
wait_for 10 shows_window || fail "nothing covered the screen while the share did not answer; its threads wait in: $(for t in /proc/"$kalivue_pid"/task/*; do cat "$t/wchan"; echo -n ' '; done)"
wait_for 10 screen_colour 512 384 0,0,0 || fail "the waiting screen is not black"
shot waiting
grep -q "does not answer yet" "$work/kalivue.log" || fail "nothing said why the show waits: $(cat "$work/kalivue.log")"
running || fail "the program ended while waiting"
escape_takes_away "waiting screen"
# The folder's entering still waits on the share; once it answers, the
# program ends without having shown anything.
rm "$gone"
wait_end 10
[ ! -e "$page" ] || fail "a page was written after Escape"

# Gone again at start, back a moment later: the show begins on its own.
sleep 1.5
touch "$gone"
launch_kalivue "$work" "$share"
wait_for 10 shows_window || fail "nothing covered the screen on the second start"
rm "$gone"
wait_for 20 test -f "$page" || fail "the show did not begin once the share answered"
wait_for 10 page_shows a.jpg || fail "the show did not begin with a.jpg"
wait_for 10 screen_colour 512 384 255,0,0 || fail "a.jpg is not on screen"
shot shown
key Escape
wait_end 10
echo "ok"
