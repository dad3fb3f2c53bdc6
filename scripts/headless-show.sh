#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the show on a virtual display for a few slides and saves screenshots.
# Usage: scripts/headless-show.sh KALIVUE FOLDER SCREENSHOT_FOLDER [SECONDS]
set -euo pipefail
kalivue=$1 folder=$2 shots=$3 seconds=${4:-20}
mkdir -p "$shots"
rm -f "$shots"/slide-*.png

source "$(dirname "$0")/xvfb.sh"
start_xvfb 1920x1080
trap 'stop_xvfb' EXIT

(cd "$folder" && exec "$kalivue") &
pid=$!
for ((i = 1; i <= seconds; i++)); do
  sleep 1
  kill -0 "$pid" 2>/dev/null || { echo "kalivue ended early" >&2; break; }
  (( i % 2 == 0 )) && import -display "$DISPLAY" -window root "$(printf '%s/slide-%02d.png' "$shots" "$i")"
done
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "Screenshots of the show are in $shots"
