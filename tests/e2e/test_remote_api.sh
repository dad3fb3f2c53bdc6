#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The remote page's API with a real HTTP client against the running show on
# 127.0.0.1: the pairing code written to stderr pairs once; no token or a
# wrong one gets nothing; each command changes the show; every bad request
# is answered 4xx and changes nothing; the event stream tells each change;
# a client sending a byte a second holds nobody up; the menu forgets the
# phones.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir -p "$pictures/sub/deeper" "$work/outside"
convert -size 640x480 xc:'#ff0000' "$pictures/a.jpg"
convert -size 640x480 xc:'#00ff00' "$pictures/b.jpg"
convert -size 640x480 xc:'#0000ff' "$pictures/c.jpg"
convert -size 640x480 xc:'#ffff00' "$pictures/sub/d.jpg"
convert -size 640x480 xc:'#00ffff' "$work/outside/e.jpg"
ln -s "$work/outside" "$pictures/out"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
base=http://127.0.0.1:$port

start_kalivue "$pictures" --remote "127.0.0.1:$port"
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"
address() { grep -ao "remote page: $base/?pair=[A-Z0-9]*" "$work/kalivue.log" | tail -n 1 | sed 's/.*pair=//'; }
wait_for 10 test -n "$(address)" || fail "no pairing address on stderr: $(cat "$work/kalivue.log")"
code=$(address)

# call METHOD PATH [BODY [CURL OPTION...]]: the status, the answer in $work/body.
token=
call() {
  local method=$1 path=$2 body=${3:-}
  shift $(($# < 3 ? $# : 3))
  local auth=()
  [ -n "$token" ] && auth=(-H "Authorization: Bearer $token")
  curl -s -o "$work/body" -w '%{http_code}' -X "$method" "${auth[@]}" \
    ${body:+-H 'Content-Type: application/json' --data-binary "$body"} "$@" "$base$path"
}
expect() { # expect STATUS METHOD PATH [BODY [CURL OPTION...]]
  local want=$1 got
  shift
  got=$(call "$@")
  [ "$got" = "$want" ] || fail "$1 $2 gave $got, not $want: $(head -c 300 "$work/body")"
}
state_has() { call GET /api/state >/dev/null && grep -q "$1" "$work/body"; }

# The page needs no token; the API does.
expect 200 GET /
grep -q '<html' "$work/body" || fail "/ is not the page"
expect 401 GET /api/state
token=not-a-token-at-all
expect 401 GET /api/state
expect 401 POST /api/next
token=

# The code pairs once, never twice.
expect 200 POST /api/pair "{\"code\": \"$code\"}"
token=$(sed -n 's/.*"token" *: *"\([^"]*\)".*/\1/p' "$work/body")
[ ${#token} -ge 32 ] || fail "no long token: $(cat "$work/body")"
saved=$token
token=
status=$(call POST /api/pair "{\"code\": \"$code\"}")
[[ $status == 4* ]] || fail "the used code paired again ($status)"
token=$saved
wait_for 5 eval '[ "$(address)" != "$code" ]' || fail "no new code on stderr once the first was used"

# Paused, the show stays on one picture for what follows, however slow the
# machine: the state names the picture on screen.
expect 204 POST /api/pause
wait_for 5 state_has '"state" *: *"paused"' || fail "the show is not paused"
shown=$(sed -n 's/.*src="[^"]*\/\([a-c]\.jpg\)".*/\1/p' "$page" | head -n 1)
following=$(echo "$shown" | tr ab bc)
case $shown in a.jpg | b.jpg) ;; *) fail "paused on '$shown', not on a.jpg or b.jpg" ;; esac
wait_for 5 state_has "\"picture\" *: *\"$shown\"" || fail "the state does not name $shown: $(cat "$work/body")"
grep -q '"date" *: *"[^"]' "$work/body" || fail "the state has no date: $(cat "$work/body")"
expect 200 GET /api/thumbnail
[ "$(head -c 2 "$work/body" | od -An -tx1 | tr -d ' ')" = ffd8 ] || fail "the thumbnail is no JPEG"

# The events: the state at once, then each change.
curl -s -N -H "Authorization: Bearer $token" "$base/api/events" >"$work/events" &
events_pid=$!
events() { grep -c '^data:' "$work/events" || true; }
wait_for 5 eval '[ "$(events)" -ge 1 ]' || fail "no first event"

# Paused, no picture comes for longer than a delay.
stamp=$(page_stamp)
until=$(echo "$(now) + 8.5" | bc)
while within 0 "$(seconds_between "$(now)" "$until")" 1000; do
  [ "$(page_stamp)" = "$stamp" ] || fail "the show went on while paused"
  sleep 0.2
done
before=$(events)
expect 204 POST /api/next
wait_for 5 page_shows "$following" || fail "next did not show $following"
wait_for 5 eval '[ "$(events)" -gt "$before" ]' || fail "no event after next"
expect 204 POST /api/play
wait_for 5 state_has '"state" *: *"running"' || fail "play did not let the show go on"

# A choice, in force and remembered.
expect 204 PUT /api/choices/delay '{"value": "10"}'
wait_for 5 state_has '"delay" *: *"10"' || fail "the delay did not change"
wait_for 5 grep -q '^delaySeconds=10$' "$HOME/.config/kalivue/kalivue.conf" || fail "the delay was not remembered"

# Bad requests: 4xx, nothing changed.
settings=$(cat "$HOME/.config/kalivue/kalivue.conf")
big=$(head -c 100000 /dev/zero | tr '\0' 'x')
expect 400 POST /api/pair '{"code": '
expect 400 PUT /api/choices/delay '{"value": '
expect 400 PUT /api/choices/delay '{"value": "soon"}'
expect 400 PUT /api/choices/delay '["10"]'
expect 404 PUT /api/choices/bogus '{"value": "1"}'
expect 404 POST /api/dance
expect 405 GET /api/next
expect 400 PUT /api/folder '{"path": "../outside"}'
expect 400 PUT /api/folder '{"path": "/etc"}'
status=$(call PUT /api/folder '{"path": "out"}')
[[ $status == 4* ]] || fail "a link out of the root was taken ($status)"
status=$(call PUT /api/choices/delay "{\"value\": \"$big\"}")
[ "$status" = 413 ] || fail "a huge body gave $status"
expect 403 GET /api/state "" -H 'Host: rebound.example'
expect 403 POST /api/next "" -H "Origin: http://rebound.example"
[ "$(cat "$HOME/.config/kalivue/kalivue.conf")" = "$settings" ] || fail "a bad request changed the settings"
state_has '"folder" *: *""' || fail "a bad request changed the folder"
grep -q '"folder" *: *"out' <(call GET /api/folders >/dev/null; cat "$work/body") && fail "the folders list a link out"

# A client that sends one byte a second holds nobody up.
(
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  for byte in G E T ' ' / a p i; do printf %s "$byte" >&3; sleep 1; done
) &
slow_pid=$!
stamp=$(page_stamp)
sent=$(now)
expect 204 POST /api/next
within 0 "$(seconds_between "$sent" "$(now)")" 1 || fail "next waited behind the slow client"
wait_for 5 page_written_since "$stamp" || fail "next did not show a new page beside the slow client"
kill "$slow_pid" 2>/dev/null || true

# The folder below the root.
expect 204 PUT /api/folder '{"path": "sub"}'
wait_for 10 page_shows d.jpg || fail "the show did not go on in sub/"
wait_for 5 state_has '"folder" *: *"sub"' || fail "the state does not say sub: $(cat "$work/body")"

# The token is kept hashed, for this user alone; the menu's "Oublier les
# télécommandes" revokes it.
tokens=$HOME/.local/state/kalivue/remote-tokens
[ "$(stat -c %a "$tokens")" = 600 ] || fail "the tokens file is not private: $(stat -c %a "$tokens")"
grep -q "$token" "$tokens" && fail "the token is kept in the clear"
open_menu
key u
wait_for 5 eval '[ "$(call GET /api/state)" = 401 ]' || fail "the token still works once the phones were forgotten"

kill "$events_pid" 2>/dev/null || true
running || fail "the program ended"
echo "PASS $test_name"
