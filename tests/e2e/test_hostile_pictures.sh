#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Broken, unusual and very large pictures, stepped through one by one in
# manual mode: each good one shows its colour, each unreadable one gives its
# message and the show goes on; no file of the folder changes.
source "$(dirname "$0")/lib.sh"

make_hostile pictures
folder=$work/hostile/pictures
before=$(fingerprint "$folder")

# centre_shows "R,G,B|R,G,B": one of the colours is at the screen's centre.
centre_shows() {
  local file=$work/probe.png colour
  import -display "$DISPLAY" -window root "$file"
  local seen
  seen=$(pixel "$file" 512 384)
  for colour in ${1//|/ }; do near "$seen" "$colour" && return 0; done
  return 1
}

start_kalivue "$folder"
first=1
carry=0
while IFS=$'\t' read -r name expect; do
  # A picture that survives gives no event of its own after its page: its
  # silence is checked again with the next case, whose step the program
  # takes only once it is done with this one.
  ((carry)) || seen=$(message_count)
  carry=0
  if ((first)); then
    first=0
    wait_for 10 page_shows "$name" || fail "$name did not come first"
    manual_mode
    # The show's pace may have stepped on before manual mode was chosen.
    step Home "$name" "Home did not go back to $name"
  else
    key Next
  fi
  case $expect in
    message\ *)
      wait_for 10 eval '[ "$(message_count)" -gt "$seen" ]' || fail "$name gave no message"
      last=$(messages | tail -n 1)
      [[ ${last#Kalivue : } =~ ${expect#message } ]] || fail "$name gave \"$last\""
      close_box
      on_bar
      ;;
    colour\ *)
      wait_for 15 centre_shows "${expect#colour }" || fail "$name is not shown in its colour"
      ;;
    survives)
      wait_for 10 page_shows "$name" || fail "$name gave no page"
      carry=1
      ;;
  esac
  running || fail "the program ended at $name"
  [ "$(message_count)" -le $((seen + 1)) ] || fail "$name or the one before gave more than one message"
  if [[ $expect != message\ * ]]; then
    [ "$(message_count)" -eq "$seen" ] || fail "$name or the one before gave a message: $(messages | tail -n 1)"
  fi
done <"$folder.cases"
shot last >/dev/null

key Escape
wait_for 10 eval '! bar_window >/dev/null' || fail "Escape did not close the bar"
[ "$(message_count)" -eq "$seen" ] || fail "the last picture gave a message: $(messages | tail -n 1)"
xdotool mousemove 512 384
key Escape
wait_end 10
[ "$(fingerprint "$folder")" = "$before" ] || fail "a file of the folder was changed"
nothing_written_outside_page_folder
echo "ok"
