#!/bin/bash
# Presented frames per 2-second transition in a real window at 1920 x 1080
# under Xvfb, one transition of each kind, with a 24 MP JPEG decoding ahead
# during each. Usage: bench/view/transition_frames.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: transition_frames.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/xvfb.sh"

work=$(mktemp -d)
cleanup() { stop_xvfb; rm -rf "$work"; }
trap cleanup EXIT

convert -size 1920x1080 gradient:red-blue -quality 90 "$work/a.jpg"
convert -size 1920x1080 gradient:yellow-green -quality 90 "$work/b.jpg"
convert -size 6000x4000 gradient:white-black -quality 90 "$work/big.jpg"

start_xvfb 1920x1080
QT_QPA_PLATFORM=xcb KALIVUE_FRAME_LOG="$work/frames.log" "$build/bench/view/bench_view_frames" "$work"
