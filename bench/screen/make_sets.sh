#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the picture folders of the screen benchmarks, once, into a cache:
#   make_sets.sh MAKE_PICTURE_TOOL [CACHE [SET...]]   (CACHE: /tmp/kalivue-bench)
# Folders: 12mp, 24mp, 50mp (ten photo-like JPEGs each, quality 90),
# wallpaper (ten 1920x1080) and mixed (BMP, GIF incl. animated, JPEG of
# several sizes and kinds, and every later format: PNG, WebP incl. animated,
# HEIC, AVIF, JPEG XL, TIFF, .jpeg; for the soak).
set -euo pipefail
tool=${1:?make_picture tool}
cache=${2:-/tmp/kalivue-bench}
shift $(($# < 2 ? $# : 2))
sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(wallpaper 12mp 24mp 50mp mixed)
mkdir -p "$cache"

make_set() {
  local name=$1 width=$2 height=$3 folder="$cache/$1"
  [ -f "$folder.done" ] && return 0
  mkdir -p "$folder"
  for i in 0 1 2 3 4 5 6 7 8 9; do
    # Through a temporary name: an interrupted run leaves no half picture.
    [ -f "$folder/photo_$i.jpg" ] && continue
    "$tool" "$folder/.part.jpg" "$width" "$height" "$((i + 10 * ${#name}))" 90
    mv "$folder/.part.jpg" "$folder/photo_$i.jpg"
  done
  touch "$folder.done"
}

make_mixed() {
  local folder="$cache/mixed" src="$cache/mixed.src"
  [ -f "$folder.formats.done" ] && return 0
  rm -rf "$folder" "$src"
  mkdir -p "$folder" "$src"
  for i in 0 1 2 3 4 5; do "$tool" "$src/s$i.jpg" 800 600 "$((i + 50))" 85; done
  "$tool" "$folder/a_photo_12mp.jpg" 4000 3000 61 90
  "$tool" "$folder/b_wall.jpg" 1920 1080 62 90
  "$tool" "$folder/c_portrait.jpg" 1080 1920 63 90
  "$tool" "$folder/d_small.jpg" 320 240 64 90
  convert "$src/s0.jpg" -interlace Plane "$folder/e_progressive.jpg"
  convert "$src/s1.jpg" -colorspace Gray "$folder/f_grey.jpg"
  convert "$src/s2.jpg" -type TrueColor "BMP3:$folder/g_24bit.bmp"
  convert "$src/s3.jpg" -colors 256 -type Palette "BMP3:$folder/h_8bit.bmp"
  convert "$src/s4.jpg" -resize 1600x1200 -type TrueColor "BMP3:$folder/i_large.bmp"
  convert "$src/s5.jpg" -colors 128 "$folder/j_static.gif"
  convert "$src/s0.jpg" -colors 64 -interlace GIF "$folder/k_interlaced.gif"
  # Animated: six frames of different colour, 100 ms each, looping.
  convert -delay 10 -loop 0 "$src/s1.jpg" "$src/s2.jpg" "$src/s3.jpg" "$src/s4.jpg" "$src/s5.jpg" "$src/s0.jpg" \
    -resize 640x480 -colors 64 "$folder/l_animated.gif"
  convert -delay 5 -loop 0 "$src/s2.jpg" "$src/s4.jpg" -resize 1920x1080 -colors 32 "$folder/m_animated_large.gif"
  convert "$src/s0.jpg" -resize 2000x1500 -depth 16 "PNG48:$folder/n_16bit.png"
  convert "$src/s1.jpg" -alpha set -channel A -evaluate set 60% +channel "PNG32:$folder/o_alpha.png"
  convert "$src/s2.jpg" "PNG24:$src/s2.png"
  cwebp -quiet -q 85 "$src/s2.png" -o "$folder/p_photo.webp"
  heif-enc -q 80 "$src/s2.png" -o "$folder/q_photo.heic" >/dev/null
  avifenc -s 10 "$src/s2.png" "$folder/r_photo.avif" >/dev/null
  cjxl -d 1 "$src/s2.png" "$folder/s_photo.jxl" >/dev/null 2>&1
  convert "$src/s3.jpg" -compress lzw "$folder/t_photo.tif"
  cp "$src/s4.jpg" "$folder/u_photo.jpeg"
  for i in 0 3 5; do convert "$src/s$i.jpg" -resize 640x480 "PNG24:$src/f$i.png"; done
  img2webp -loop 0 -d 100 "$src/f0.png" "$src/f3.png" "$src/f5.png" -o "$folder/v_animated.webp" >/dev/null
  rm -rf "$src"
  touch "$folder.formats.done"
}

for set in "${sets[@]}"; do
  case $set in
    wallpaper) make_set wallpaper 1920 1080 ;;
    12mp) make_set 12mp 4000 3000 ;;
    24mp) make_set 24mp 6000 4000 ;;
    50mp) make_set 50mp 8660 5773 ;;
    mixed) make_mixed ;;
    *) echo "unknown set $set" >&2; exit 2 ;;
  esac
done
echo "$cache"
