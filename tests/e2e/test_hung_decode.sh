#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The next picture, decoded ahead, is on a share whose server goes in the
# middle of the file: the decode waits in the kernel for ever, and Escape
# still ends the program within 2 s. Needs FUSE (fuse3, python3-fusepy,
# /dev/fuse).
source "$(dirname "$0")/lib.sh"
source "$here/hung/fuse.sh"
source_folder=$work/served
share=$work/share
stalled=$work/stalled
mkdir -p "$source_folder" "$share"
convert -size 800x600 xc:'#ff0000' "$source_folder/a.jpg"
# Noise does not compress: several megabytes, its header in the first few.
convert -size 2400x1800 xc: +noise Random -quality 98 "$source_folder/b.jpg"
serve_fuse "$share" stalling_share "$source_folder" "$share" b.jpg 1048576 "$stalled"

start_kalivue "$share"
wait_for 10 page_shows a.jpg || fail "the show did not start on the share"
wait_for 10 screen_colour 512 384 255,0,0 || fail "a.jpg is not on screen"
wait_for 10 test -e "$stalled" || fail "b.jpg was not decoded ahead"
shows_window || fail "no show screen"
escape_ends_program "show screen"
echo "ok"
