#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's pictures on a virtual screen: the show, its menu, the
# control bar, and an animated picture of one transition, all from a run of
# the built program in the demo folder; and its remote page on a phone-sized
# screen (tests/browser).
# Usage: scripts/readme-pictures.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$root/docs/pictures
work=$(mktemp -d)
source "$root/scripts/xvfb.sh"
trap 'kill "$pid" 2>/dev/null; stop_xvfb; rm -rf "$work"' EXIT
pid=

"$build/tools/demo/kalivue-demo" "$work/demo" >/dev/null
# A home of its own: the choices the pictures make are not the user's.
export XDG_RUNTIME_DIR=$work/run SDL_AUDIODRIVER=dummy HOME=$work/home
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$HOME"
unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_CACHE_HOME
page=$XDG_RUNTIME_DIR/kalivue/page.htm
start_xvfb 1280x720
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$build/src/app/kalivue" --remote "127.0.0.1:$port" "$work/demo" >"$work/log" 2>&1 &
pid=$!

wait_page() {
  for _ in $(seq 100); do
    grep -aq "$1" "$page" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the show did not reach: $1" >&2
  exit 1
}
grab() { xwd -root -silent -display "$DISPLAY" >"$1"; }
# keep NAME XWD: a README-sized PNG.
keep() { convert "xwd:$2" -resize 960x540 "$out/$1.png"; }

mkdir -p "$out"
# The reveal of the second picture: frames grabbed as fast as they come,
# from a little before the page changes until the reveal is over.
wait_page 'src='
first=$(grep -ao 'src="[^"]*"' "$page")
sleep 3
n=0 changed=0
while ((n < 400)); do
  n=$((n + 1))
  grab "$work/frame-$(printf %03d $n).xwd"
  if ((changed == 0)) && ! grep -aq "$first" "$page"; then changed=$n; fi
  ((changed > 0 && n - changed >= 25)) && break
done
((changed > 0)) || { echo "the second picture never came" >&2; exit 1; }
frames=()
for ((i = changed > 3 ? changed - 3 : 1; i <= n; i++)); do frames+=("$work/frame-$(printf %03d $i).xwd"); done
convert -delay 100 "${frames[0]}" -delay 8 "${frames[@]:1:${#frames[@]}-2}" -delay 150 "${frames[-1]}" \
  -loop 0 -resize 480x270 -layers Optimize "$out/transition.gif"
grab "$work/show.xwd"
keep show "$work/show.xwd"

# The remote page as a phone shows it once paired (the browser's checks
# then step, pause and choose a delay: the show goes on as before).
address=$(grep -ao "http://127.0.0.1:$port/?pair=[A-Z0-9]*" "$work/log" | tail -n 1)
BROWSER_TEST_DIR=$build/browser-test bash "$root/tests/browser/test_remote_page.sh" "$address" --shots "$work/shots" >/dev/null
convert "$work/shots/paired.png" -resize 50% -strip "$root/docs/remote-page.png"
# The browser chose another delay: the menu shows the default one again.
code=$(grep -ao "http://127.0.0.1:$port/?pair=[A-Z0-9]*" "$work/log" | tail -n 1 | sed 's/.*pair=//')
token=$(curl -s -d "{\"code\": \"$code\"}" "http://127.0.0.1:$port/api/pair" | sed 's/.*"token" *: *"\([^"]*\)".*/\1/')
curl -s -X PUT -H "Authorization: Bearer $token" -d '{"value": "5"}' "http://127.0.0.1:$port/api/choices/delay"

xdotool key F1
sleep 0.5
grab "$work/menu.xwd"
keep menu "$work/menu.xwd"
xdotool key m
sleep 1
grab "$work/bar.xwd"
keep bar "$work/bar.xwd"
echo "Pictures in $out and $root/docs"
