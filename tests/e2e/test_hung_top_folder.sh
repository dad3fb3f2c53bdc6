#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The shown folder itself on a share whose server goes while the show runs,
# its music playing: the next step waits for it without freezing the show
# screen, and Escape still ends the show at once. Needs FUSE (fuse3,
# python3-fusepy, /dev/fuse).
source "$(dirname "$0")/lib.sh"
source "$here/hung/fuse.sh"
source_folder=$work/served
share=$work/share
mkdir -p "$source_folder" "$share"
convert -size 800x600 xc:'#ff0000' "$source_folder/a.jpg"
convert -size 800x600 xc:'#00ff00' "$source_folder/b.jpg"
convert -size 800x600 xc:'#0000ff' "$source_folder/c.jpg"
sox -q -n -r 44100 -c 2 "$source_folder/tune.wav" synth 60 sine 440
serve_fuse "$share" failing_share "$source_folder" "$share" "$work/gone"

start_kalivue "$share"
wait_for 10 page_shows a.jpg || fail "the show did not start on the share"
wait_for 10 screen_colour 512 384 255,0,0 || fail "a.jpg is not on screen"
# The server goes: nothing on the share answers from now on (not even to
# this script: a request sent to it cannot be taken back).
touch "$work/gone"

key Next
shows_window || fail "no show screen"
# The show screen still answers: its menu opens over the picture.
key F1
wait_for 10 menu_open || fail "the show screen froze: F1 opened no menu"
key Escape
wait_for 10 eval '! menu_open' || fail "the menu did not close"
escape_takes_away "show screen"
echo "ok"
