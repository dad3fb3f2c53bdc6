# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the real-window test libraries: a work folder, a runtime folder
# for the page file and a home of its own (to see that the program writes
# nothing there), no audio device.
: "${E2E_SHOTS:=$(mktemp -d)}"
test_name=$(basename "$0" .sh)
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export HOME=$work/home
mkdir "$HOME"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
export SDL_AUDIODRIVER=dummy
page=$XDG_RUNTIME_DIR/kalivue/page.htm

# slow_show: the next starts of the program change pictures every 17 seconds
# (its "Délai 15 s"), so that a test sees what it does between two ticks.
slow_show() {
  mkdir -p "$HOME/.config/kalivue"
  printf '[show]\ndelaySeconds=15\n' >"$HOME/.config/kalivue/kalivue.conf"
}

# refitted: the page was written by hand, not by a tick (it has no
# transition), and places its picture as "$1" says.
refitted() { grep -aq "$1" "$page" && ! grep -aq 'Page-Enter' "$page"; }
