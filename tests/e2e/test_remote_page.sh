#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The remote's page in a real browser (Debian's Chromium at phone size, see
# tests/browser) against the running show: it pairs with the code written
# to stderr, tapping "Suivante" shows a new picture on the frame, and a
# delay chosen there is in force and remembered.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 1024x768 gradient:'#203040-#80a0c0' "$pictures/a.jpg"
convert -size 1024x768 gradient:'#402010-#e0a060' "$pictures/b.jpg"
convert -size 1024x768 gradient:'#103020-#60c080' "$pictures/c.jpg"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

start_kalivue "$pictures" --remote "127.0.0.1:$port"
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"
address() { grep -ao "http://127.0.0.1:$port/?pair=[A-Z0-9]*" "$work/kalivue.log" | tail -n 1; }
wait_for 10 test -n "$(address)" || fail "no pairing address on stderr: $(cat "$work/kalivue.log")"
stamp=$(page_stamp)

status=0
BROWSER_TEST_DIR=$(dirname "$E2E_SHOTS")/browser-test \
  bash "$here/../browser/test_remote_page.sh" "$(address)" --shots "$E2E_SHOTS/remote-page" || status=$?
[ "$status" -eq 0 ] || fail "the page in the browser failed (status $status)"
# What the page did, the frame did: a new slide, the delay remembered.
page_written_since "$stamp" || fail "the frame wrote no new page for the page's Suivante"
grep -q '^delaySeconds=' "$HOME/.config/kalivue/kalivue.conf" || fail "the delay chosen in the page was not remembered"
running || fail "the program ended"
echo "ok"
