#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Pictures that vanish or change kind once the folder is listed leave the
# show without a message (the list follows the folder); one that turns
# unreadable gives its message, and the show goes on. Pipes, devices, link loops, dangling
# links and links to folders named like pictures are never listed, so never
# opened. An unreadable folder chosen in the picker shows black.
source "$(dirname "$0")/lib.sh"

make_hostile files
folder=$work/hostile/files
as_nobody

start_kalivue "$folder"
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"
manual_mode
# The show's pace may have stepped on before manual mode was chosen.
step Home a.jpg "Home did not go back to a.jpg"

# The folder is listed: now its files change under the program.
rm "$folder/b-deleted.jpg"
rm "$folder/c-becomes-folder.jpg" && mkdir "$folder/c-becomes-folder.jpg"
rm "$folder/d-becomes-pipe.jpg" && mkfifo "$folder/d-becomes-pipe.jpg"
chmod 000 "$folder/e-unreadable.jpg"
rm "$folder/f-becomes-link-loop.jpg" && ln -s f-becomes-link-loop.jpg "$folder/f-becomes-link-loop.jpg"
before=$(fingerprint "$folder")

# From a.jpg, Page Down passes over the pictures gone or no longer
# pictures, whether the list has dropped them yet or not, to the unreadable
# one.
seen=$(message_count)
key Next
if [ "$program_uid" -eq 0 ]; then
  # Mode bits do not stop root: the picture shows.
  wait_for 10 page_shows e-unreadable.jpg || fail "e-unreadable.jpg was not shown"
else
  wait_for 10 eval '[ "$(message_count)" -gt "$seen" ]' || fail "e-unreadable.jpg gave no message"
  [ "$(messages | tail -n 1)" = "Kalivue : Impossible d'ouvrir le fichier $folder/e-unreadable.jpg." ] ||
    fail "e-unreadable.jpg gave \"$(messages | tail -n 1)\""
  close_box
  on_bar
  running || fail "the program ended at e-unreadable.jpg"
fi
[ "$(message_count)" -eq $((seen + (program_uid == 0 ? 0 : 1))) ] ||
  fail "a picture gone from the folder gave a message: $(messages | tail -n 2)"
key Next
wait_for 10 page_shows z.jpg || fail "z.jpg did not follow"
[ "$(message_count)" -eq $((seen + (program_uid == 0 ? 0 : 1))) ] || fail "the link loop gave a message"
key Next
wait_for 10 page_shows a.jpg || fail "a pipe, device or link named like a picture was listed"
[ "$(fingerprint "$folder")" = "$before" ] || fail "a file of the folder was changed"

if [ "$program_uid" -ne 0 ]; then
  locked=$work/locked
  mkdir "$locked"
  cp "$folder/a.jpg" "$locked/"
  chmod 000 "$locked"
  key Escape
  wait_for 10 eval '! bar_window >/dev/null' || fail "Escape did not close the bar"
  xdotool mousemove 512 384
  open_picker
  xdotool type --delay 5 "$locked"
  stamp=$(page_stamp)
  key Return
  # The show starts again there: its first page is written, and it is black.
  wait_for 10 page_written_since "$stamp" || fail "choosing an unreadable folder wrote no page"
  running || fail "an unreadable folder ended the program"
  grep -aq '<img' "$page" && fail "an unreadable folder showed a picture"
  wait_for 10 screen_colour 512 384 0,0,0 || fail "an unreadable folder did not show black"
  chmod 700 "$locked"
else
  echo "the unreadable folder is not tried as root (mode bits do not stop root)"
  key Escape
  wait_for 10 eval '! bar_window >/dev/null' || fail "Escape did not close the bar"
  xdotool mousemove 512 384
fi

key Escape
wait_end 10
nothing_written_outside_page_folder
echo "ok"
