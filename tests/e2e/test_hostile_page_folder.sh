#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Someone else plants a link, a folder or a pipe at the page path while the
# show runs: the page is not written through it, the message says the file
# is refused, nothing blocks, and once the path is free again the show goes
# on. A read-only page folder does not stop the show.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 800x600 xc:'#ff0000' "$pictures/a.jpg"
convert -size 800x600 xc:'#00ff00' "$pictures/b.jpg"
echo "the user's own notes" >"$pictures/notes.txt"
before=$(fingerprint "$pictures")
as_nobody

# step_refused WHAT: Page Down is refused with WHAT at the page path.
step_refused() {
  local seen
  seen=$(message_count)
  key Next
  wait_for 10 eval '[ "$(message_count)" -gt "$seen" ]' || fail "$1 at the page path gave no message"
  [ "$(messages | tail -n 1)" = "Kalivue : Accès au fichier refusé." ] || fail "$1 gave \"$(messages | tail -n 1)\""
  close_box
  xdotool mousemove 512 384
  running || fail "$1 at the page path ended the program"
}

# step_written: Page Down writes a page again, and says nothing. A second
# step, taken only once the first is done with, shows that no message came
# after the page.
step_written() {
  local seen stamp
  seen=$(message_count)
  key Next
  wait_for 10 eval 'test -f "$page" && grep -aq "<img" "$page"' || fail "no page after $1 was taken away"
  stamp=$(page_stamp)
  key Next
  wait_for 10 stepped_since "$stamp" || fail "Page Down after $1 was taken away did not step"
  [ "$(message_count)" -eq "$seen" ] || fail "a message after $1 was taken away: $(messages | tail -n 1)"
}

start_kalivue "$pictures"
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"

rm "$page" && ln -s "$pictures/notes.txt" "$page"
step_refused "a link to a user's file"
rm "$page"
step_written "the link"

rm "$page" && mkdir "$page"
step_refused "a folder"
rmdir "$page"
step_written "the folder"

rm "$page" && mkfifo "$page"
seen=$(message_count)
key Next
wait_for 10 eval '[ "$(message_count)" -gt "$seen" ]' || fail "a pipe at the page path gave no message"
close_box
xdotool mousemove 512 384
rm "$page"
step_written "the pipe"

if [ "$program_uid" -ne 0 ]; then
  chmod 500 "$(dirname "$page")"
  step_written "nothing"
  chmod 700 "$(dirname "$page")"
fi

key Escape
wait_end 10
[ "$(fingerprint "$pictures")" = "$before" ] || fail "a file of the folder was changed"
nothing_written_outside_page_folder
echo "ok"
