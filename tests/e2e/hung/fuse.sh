# SPDX-License-Identifier: GPL-3.0-or-later
# For the tests of mounts that stop answering, after lib.sh: FUSE or a skip.

if [ ! -w /dev/fuse ] || ! command -v fusermount3 >/dev/null || ! /usr/bin/python3 -c 'import fusepy' 2>/dev/null; then
  echo "no FUSE here: skipped"
  exit 0
fi

# serve_fuse MOUNTPOINT SERVER [ARG...]: the file system hung/SERVER.py
# mounted at MOUNTPOINT (its last argument) until the test ends.
serve_fuse() {
  fuse_mount=$1
  local server=$2
  shift 2
  /usr/bin/python3 "$here/hung/$server.py" "$@" &
  fuse_pid=$!
  trap unmount_fuse EXIT
  wait_for 10 eval 'grep -q " $fuse_mount " /proc/mounts' || fail "the FUSE mount did not come up"
}

unmount_fuse() {
  # Lazily first, so that removing the work folder does not walk into it;
  # then the server ended: the requests stuck in it fail.
  fusermount3 -u -z "$fuse_mount" 2>/dev/null || true
  cleanup || true
  kill -KILL "$fuse_pid" 2>/dev/null || true
  wait "$fuse_pid" 2>/dev/null || true
}

shows_window() { [ -n "$(show_window)" ]; }

# escape_takes_away WHAT: Escape takes the window covering the screen (WHAT,
# in the messages) away within 2 s, however long the share stays silent.
escape_takes_away() {
  local pressed took
  pressed=$(now)
  key Escape
  wait_for 10 eval '! shows_window' || fail "Escape did not take the $1 away"
  took=$(seconds_between "$pressed" "$(now)")
  within 0 "$took" 2 || fail "Escape took $took s to take the $1 away"
}

# escape_ends_program WHAT: Escape ends the program within 2 s, its window
# (WHAT, in the messages) gone with it, however long the share stays silent.
escape_ends_program() {
  local pressed took status=0
  pressed=$(now)
  key Escape
  wait_for 10 eval '! running' || fail "Escape did not end the program on the $1"
  took=$(seconds_between "$pressed" "$(now)")
  wait "$kalivue_pid" 2>/dev/null || status=$?
  kalivue_pid=
  within 0 "$took" 2 || fail "Escape took $took s to end the program on the $1"
  [ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$work/kalivue.log")"
}
