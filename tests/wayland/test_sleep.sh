#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# On Wayland: a frame started outside its awake hours (from the settings
# file) stays black with no picture, and a key wakes it with the first one.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 1024x768 xc:'#ff0000' "$pictures/a.jpg"
convert -size 1024x768 xc:'#00ff00' "$pictures/b.jpg"

# Awake an hour a day, three hours from now: asleep for the whole test.
hour=$((10#$(date +%H)))
mkdir -p "$HOME/.config/kalivue"
printf '[show]\nawake=%02d:00-%02d:00\n' $(((hour + 3) % 24)) $(((hour + 4) % 24)) >"$HOME/.config/kalivue/kalivue.conf"

start_weston 1024x768
start_kalivue "$pictures"
wait_for 10 screen_colour 512 384 0,0,0 || fail "the sleeping frame is not black"
# "No picture" is the point here: a fixed wait, longer than the 7-second delay.
sleep 8
page_shows a.jpg && fail "the sleeping frame showed a picture"
screen_colour 512 384 0,0,0 || fail "the sleeping frame is no longer black"
shot asleep >/dev/null

send key space
wait_for 10 page_shows a.jpg || fail "a key did not wake the frame"
wait_for 10 screen_colour 512 384 255,0,0 || fail "a.jpg is not on screen after the wake"
shot awake >/dev/null
quit
echo "ok"
