#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Without any display the program says so and ends, without crashing.
source "$(dirname "$0")/lib.sh"

status=0
message=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$KALIVUE" 2>&1) || status=$?
[ "$status" = 1 ] || fail "exit status $status, not 1"
[[ $message == *"aucun écran"* ]] || fail "no clear message: $message"
[ ! -e "$page" ] || fail "a page file was written"
echo "ok"
