#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Presented frames per 2-second transition in a real window under Xvfb, one
# transition of each kind, with a large JPEG decoding ahead during each: at
# 1920 x 1080 with a 24 MP one by default, or at SIZE with a photo of
# MEGAPIXELS (24 or 50). Usage:
#   bench/view/transition_frames.sh BUILD_DIR [SIZE MEGAPIXELS]
#   bench/view/transition_frames.sh build 3840x2160 50
# KALIVUE_KIND=N plays kind N alone; KALIVUE_PROFILE=FILE records it with perf.
# KALIVUE_WAYLAND_SCALE=S runs it on weston's headless backend instead, an
# output of SIZE device pixels at scale S (SIZE 3840x2160 and S 2: a 4K screen
# of 1920 x 1080 logical pixels).
set -euo pipefail
build=${1:?usage: transition_frames.sh BUILD_DIR [SIZE MEGAPIXELS]}
size=${2:-1920x1080}
case ${3:-24} in
  24) big=6000x4000 ;;
  50) big=8660x5773 ;;
  *) echo "MEGAPIXELS: 24 or 50" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/xvfb.sh"

work=$(mktemp -d)
weston_pid=
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

convert -size "$size" gradient:red-blue -quality 90 "$work/a.jpg"
convert -size "$size" gradient:yellow-green -quality 90 "$work/b.jpg"
convert -size "$big" gradient:white-black -quality 90 "$work/big.jpg"

if [ -n "${KALIVUE_WAYLAND_SCALE:-}" ]; then
  scale=$KALIVUE_WAYLAND_SCALE
  export XDG_RUNTIME_DIR=$work/run WAYLAND_DISPLAY=kalivue-bench QT_QPA_PLATFORM=wayland
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset DISPLAY
  weston --backend=headless-backend.so --use-pixman --no-config --idle-time=0 --socket="$WAYLAND_DISPLAY" \
    --width="$((${size%x*} / scale))" --height="$((${size#*x} / scale))" --scale="$scale" >"$work/weston.log" 2>&1 &
  weston_pid=$!
  for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break; sleep 0.1; done
else
  start_xvfb "$size"
  export QT_QPA_PLATFORM=xcb
fi
KALIVUE_FRAME_LOG="$work/frames.log" ${KALIVUE_PROFILE:+perf record -q -g -o "$KALIVUE_PROFILE" --} \
  "$build/bench/view/bench_view_frames" "$work" ${KALIVUE_KIND:-}
