# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the real-window tests: colours of screenshots.

# pixel FILE X Y: "r,g,b" in 0..255.
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

# near "r,g,b" "r,g,b": colours equal within a small tolerance.
near() {
  local IFS=,
  read -r a1 a2 a3 <<<"$1"
  read -r b1 b2 b3 <<<"$2"
  local d=$(((a1 - b1) ** 2 + (a2 - b2) ** 2 + (a3 - b3) ** 2))
  ((d < 300))
}

# display_colours DISPLAY COLOUR X Y [X Y...]: one screenshot of the X
# display's root window shows COLOUR at each point.
display_colours() {
  local display=$1 colour=$2 file
  shift 2
  file=$(mktemp --suffix=.png)
  import -display "$display" -window root "$file" || { rm -f "$file"; return 1; }
  while (($# >= 2)); do
    near "$(pixel "$file" "$1" "$2")" "$colour" || { rm -f "$file"; return 1; }
    shift 2
  done
  rm -f "$file"
}
