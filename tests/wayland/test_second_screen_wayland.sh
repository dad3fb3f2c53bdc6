#!/usr/bin/env bash
# On Wayland, two outputs: the show on the one it is asked for, its pieces
# there, moved by the menu, remembered (see second_screen_show).
source "$(dirname "$0")/lib.sh"
source "$here/two_screens.sh"
second_screen_show wayland X1 X2
echo "ok"
