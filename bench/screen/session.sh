# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the screen benchmarks and soak.sh: a work folder with a private
# page folder and silent audio, one Xvfb 1920 x 1080, all removed on exit.
# The caller keeps the pid of the program it watches in watched_pid, which
# the clean-up ends. Needs $repo. Also what a process has spent so far.

# start_session NAME: sets work, DISPLAY and the exit trap.
start_session() {
  work=$(mktemp -d "/tmp/kalivue-$1.XXXXXX")
  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  export SDL_AUDIODRIVER=dummy
  # shellcheck source=../../scripts/xvfb.sh
  source "$repo/scripts/xvfb.sh"
  watched_pid=
  trap end_session EXIT
  start_xvfb 1920x1080
  # Keys go where the pointer is (no window manager): the middle of the
  # screen, away from Kalivue's menu corner.
  xdotool mousemove 960 540
}

# cpu_seconds PID [DECIMALS]: its user + system time so far, its ended
# threads included (3 decimals unless told).
cpu_seconds() {
  awk -v t="$(getconf CLK_TCK)" -v d="${2:-3}" '{ sub(/^.*\) /, ""); printf "%.*f", d, ($12 + $13) / t }' "/proc/$1/stat"
}

# thread_switches TASK: the context switches, voluntary and not, of one of
# /proc/PID/task's folders; fails once the thread has ended.
thread_switches() {
  local status
  status=$(cat "$1/status" 2>/dev/null) || return 1
  awk '/ctxt_switches/ { n += $2 } END { print n + 0 }' <<<"$status"
}

# count_wakeups PID FILE: keeps in FILE the context switches of all the
# process's threads so far, threads gone included (each read once a second;
# a thread that ends loses at most its last second's).
count_wakeups() {
  declare -A last=()
  local total=0 task tid now
  while kill -0 "$1" 2>/dev/null; do
    for task in /proc/"$1"/task/*; do
      tid=${task##*/}
      now=$(thread_switches "$task") || continue
      total=$((total + now - ${last[$tid]:-0}))
      last[$tid]=$now
    done
    echo "$total" >"$2.part" && mv "$2.part" "$2"
    sleep 1
  done
}

end_session() {
  if [ -n "${watched_pid:-}" ]; then kill -KILL "$watched_pid" 2>/dev/null || true; fi
  stop_xvfb
  rm -rf "$work"
}
