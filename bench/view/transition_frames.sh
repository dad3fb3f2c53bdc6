#!/bin/bash
# Presented frames per 2-second transition in a real window under Xvfb, one
# transition of each kind, with a large JPEG decoding ahead during each: at
# 1920 x 1080 with a 24 MP one by default, or at SIZE with a photo of
# MEGAPIXELS (24 or 50). Usage:
#   bench/view/transition_frames.sh BUILD_DIR [SIZE MEGAPIXELS]
#   bench/view/transition_frames.sh build 3840x2160 50
# KALIVUE_KIND=N plays kind N alone; KALIVUE_PROFILE=FILE records it with perf.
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
cleanup() { stop_xvfb; rm -rf "$work"; }
trap cleanup EXIT

convert -size "$size" gradient:red-blue -quality 90 "$work/a.jpg"
convert -size "$size" gradient:yellow-green -quality 90 "$work/b.jpg"
convert -size "$big" gradient:white-black -quality 90 "$work/big.jpg"

start_xvfb "$size"
QT_QPA_PLATFORM=xcb KALIVUE_FRAME_LOG="$work/frames.log" ${KALIVUE_PROFILE:+perf record -q -g -o "$KALIVUE_PROFILE" --} \
  "$build/bench/view/bench_view_frames" "$work" ${KALIVUE_KIND:-}
