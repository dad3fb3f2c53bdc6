#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's pictures on a virtual screen: the show, its menu, the
# control bar, and an animated picture of one transition, all from a run of
# the built program in the demo folder.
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
export XDG_RUNTIME_DIR=$work/run SDL_AUDIODRIVER=dummy
mkdir -m 700 "$XDG_RUNTIME_DIR"
page=$XDG_RUNTIME_DIR/kalivue/page.htm
start_xvfb 1280x720
"$build/src/app/kalivue" "$work/demo" >/dev/null 2>&1 &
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

xdotool key F1
sleep 0.5
grab "$work/menu.xwd"
keep menu "$work/menu.xwd"
xdotool key m
sleep 1
grab "$work/bar.xwd"
keep bar "$work/bar.xwd"
echo "Pictures in $out"
