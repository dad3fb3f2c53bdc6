#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# On a screen scaled 2x, a picture of one-pixel stripes exactly the size of
# the screen in device pixels fills the show's logical 1024 x 768 and is
# drawn 1:1 in device pixels: every stripe stays pure black or pure white,
# never blurred to grey. On weston with an output scale of 2 (on a session
# that offers X11 too), then on X11 with QT_SCALE_FACTOR=2.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 2048x1536 pattern:vertical2 -type bilevel "$pictures/stripes.gif"

# sharp FILE: a band across the middle holds only black and white, in equal
# shares, alternating column by column.
sharp() {
  local colours
  colours=$(convert "$1" -crop 400x4+824+766 +repage -format %c histogram:info: | awk '{print $1, $3}' | sort)
  [ "$colours" = "800: #000000
800: #FFFFFF" ] || return 1
  # Not two wide bands: neighbouring columns differ.
  [ "$(pixel "$1" 1000 768)" != "$(pixel "$1" 1001 768)" ]
}
sharp_on_screen() {
  local file
  file=$(shot "$1") || return 1
  sharp "$file"
}

# A session with both X11 and Wayland: the program must choose Wayland, or
# the stripes never reach weston.
source "$here/../../scripts/xvfb.sh"
start_xvfb 2048x1536 || fail "Xvfb did not start"
start_weston 1024x768 2
start_kalivue "$pictures" mixed
wait_for 5 page_shows stripes.gif || fail "the stripes are not on the page"
grep -aq 'width="1024" height="768"' "$page" || fail "the page does not keep logical pixels: $(grep -ao '<img[^>]*>' "$page")"
wait_for 10 sharp_on_screen weston || fail "the stripes are blurred on weston at scale 2"
quit

rm -f "$page"
(cd "$pictures" && exec env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$KALIVUE") >"$work/kalivue.log" 2>&1 &
kalivue_pid=$!
wait_for 20 test -f "$page" || fail "no page file on X11"
x11_sharp() {
  import -display "$DISPLAY" -window root "$work/x11.png" && sharp "$work/x11.png"
}
wait_for 10 x11_sharp || fail "the stripes are blurred on X11 at QT_SCALE_FACTOR=2"
cp "$work/x11.png" "$E2E_SHOTS/wayland-$test_name-x11.png"
echo "ok"
