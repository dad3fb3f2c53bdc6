#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The photo frame's systemd user unit (data/kalivue-frame.service) is valid,
# and the program takes its command line.
#   test_frame_unit.sh KALIVUE
set -euo pipefail
kalivue=${1:?kalivue binary}
unit=$(dirname "$0")/../../data/kalivue-frame.service
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# systemd checks that the command exists: the one just built stands in for
# the installed one.
sed "s|^ExecStart=/usr/bin/kalivue |ExecStart=$kalivue |" "$unit" >"$work/kalivue-frame.service"
grep -q "^ExecStart=$kalivue --unattended --subfolders --shuffle %h/Pictures$" "$work/kalivue-frame.service" ||
  { echo "FAIL: the unit does not start the frame's command"; exit 1; }
mkdir -m 700 "$work/run"
# Any remark (an unknown key, a bad value) fails the test, not only errors.
if ! out=$(cd "$work" && XDG_RUNTIME_DIR=$work/run systemd-analyze verify --user --man=no ./kalivue-frame.service 2>&1) ||
  [ -n "$out" ]; then
  echo "FAIL: systemd-analyze verify: $out"
  exit 1
fi

# The options are taken: with no display the program gets as far as saying
# so (status 1), past the command line (a mistake there is status 2).
mkdir "$work/Pictures"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work" XDG_CONFIG_HOME="$work/config" \
  "$kalivue" --unattended --subfolders --shuffle "$work/Pictures" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || { echo "FAIL: status $status: $(cat "$work/err")"; exit 1; }
echo ok
