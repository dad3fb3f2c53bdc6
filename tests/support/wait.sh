# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the real-window test libraries.

# wait_for SECONDS COMMAND...: polls until COMMAND succeeds. The tests wait
# for states and events this way, never for a fixed time: SECONDS is only
# how long a failing test takes to say so, and is generous for loaded
# machines.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
