#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes one picture of every format the show takes into DIR, each of its own
# size and colour, with the formats' own encoders, and an animated WebP.
# Usage: tests/support/make_formats.sh DIR [SCALE]
# SCALE multiplies every side (default 1: pictures of about half a megapixel).
# Prints "NAME R,G,B" for each still picture, in name order.
set -euo pipefail
dir=$1
scale=${2:-1}
mkdir -p "$dir"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# NAME WIDTH HEIGHT R,G,B: a solid PNG of that colour in $tmp.
source_png() {
  convert -size "$(($2 * scale))x$(($3 * scale))" "xc:rgb($4)" "PNG24:$tmp/$1.png"
}

row() { # NAME WIDTH HEIGHT COLOUR COMMAND...: makes $dir/NAME from $tmp/NAME.png
  local name=$1 width=$2 height=$3 colour=$4
  shift 4
  source_png "$name" "$width" "$height" "$colour"
  local in=$tmp/$name.png out=$dir/$name
  eval "$*" >/dev/null 2>&1
  echo "$name $colour"
}

row a.bmp 800 600 200,40,40 'convert "$in" "BMP3:$out"'
row b.gif 600 800 40,200,40 'convert "$in" "$out"'
row c.jpg 1000 500 40,40,200 'convert "$in" -quality 95 "$out"'
row d.jpeg 700 700 200,200,40 'convert "$in" -quality 95 "JPEG:$out"'
row e.jfif 900 600 40,200,200 'convert "$in" -quality 95 "JPEG:$out"'
row f.png 640 480 200,40,200 'cp "$in" "$out"'
row g.webp 500 800 240,120,40 'cwebp -quiet -q 95 "$in" -o "$out"'
row h.heic 1200 600 120,240,40 'heif-enc -q 95 "$in" -o "$out"'
row i.avif 800 500 40,120,240 'avifenc -s 10 --min 0 --max 10 "$in" "$out"'
row j.jxl 600 600 240,40,120 'cjxl -d 0.5 "$in" "$out"'
row k.tif 1000 700 120,40,240 'convert "$in" -compress lzw "$out"'
row l.jpe 800 450 160,160,160 'convert "$in" -quality 95 "JPEG:$out"'

# An animation of red and blue halves of a second each.
convert -size "$((640 * scale))x$((480 * scale))" xc:red "PNG24:$tmp/red.png"
convert -size "$((640 * scale))x$((480 * scale))" xc:blue "PNG24:$tmp/blue.png"
img2webp -loop 0 -lossless -d 1000 "$tmp/red.png" "$tmp/blue.png" -o "$dir/m-moving.webp" >/dev/null 2>&1
