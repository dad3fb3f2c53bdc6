#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a user meets it: built (unless a .deb is given),
# installed with apt-get, checked by the desktop validators, started from
# /usr/bin on a virtual screen with a folder of pictures and a WAV track that
# plays through the installed sound module, then purged, leaving no file.
# Installs system-wide: run it as root (CI) or with sudo.
# Usage: tests/package/test_package.sh [DEB]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

if [ $# -ge 1 ]; then
  deb=$(realpath "$1")
else
  "$root/scripts/package-deb.sh"
  deb=$(ls "$root"/dist/kalivue_*.deb)
fi
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if dpkg-query -W -f='${Status}' kalivue 2>/dev/null | grep -q 'installed'; then
  echo "kalivue is installed already: this test installs and purges its own" >&2
  exit 1
fi

export KALIVUE=/usr/bin/kalivue
source "$root/tests/e2e/lib.sh"
installed=$work/installed-files
purge() {
  dpkg-query -W kalivue >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get purge -y -qq kalivue >/dev/null
  return 0
}
trap 'purge; cleanup' EXIT

echo "== install $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$deb" >/dev/null
dpkg -L kalivue >"$installed"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
module=/usr/lib/$multiarch/kalivue/libkalivue_sdl_player.so
for file in /usr/bin/kalivue "$module" /usr/share/applications/org.kalivue.Kalivue.desktop \
  /usr/share/metainfo/org.kalivue.Kalivue.metainfo.xml /usr/share/man/man1/kalivue.1.gz \
  /usr/share/icons/hicolor/scalable/apps/org.kalivue.Kalivue.svg \
  /usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/org.kalivue.Kalivue.png; do
  [ -f "$file" ] || fail "not installed: $file"
done
grep -q "/bin/libkalivue" "$installed" && fail "a library under bin"

echo "== validators"
desktop-file-validate /usr/share/applications/org.kalivue.Kalivue.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net /usr/share/metainfo/org.kalivue.Kalivue.metainfo.xml || fail "appstreamcli validate"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l /usr/share/man/man1/kalivue.1.gz 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "the manual page: $man_warnings"
version=$(dpkg-query -W -f='${Version}' kalivue)
[ "$(env -u DISPLAY kalivue --version)" = "kalivue $version" ] || fail "--version is not the package's $version"

echo "== the show from /usr/bin, with music"
folder=$work/Holidays
mkdir "$folder"
convert -size 800x600 xc:'#ff0000' "$folder/a.jpg"
convert -size 2048x1024 xc:'#00ff00' "$folder/b.bmp"
sox -n -r 44100 -c 2 -b 16 "$folder/music.wav" synth 2 sine 440 vol 0.5
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/heard.raw
start_xvfb 1024x768
# Started elsewhere than the folder, as a menu or a file manager does.
(cd / && exec kalivue "$folder") >"$work/kalivue.log" 2>&1 &
kalivue_pid=$!
wait_for 20 test -f "$page" || fail "no page file after start"

# box NAME: "left top width height" of NAME on the slide page.
box() {
  sed -n 's/.*left:\([0-9]*\); top:\([0-9]*\);.*/\1 \2/p' "$page" | head -1
  sed -n "s|.*src=\"[^\"]*/$1\" width=\"\([0-9]*\)\" height=\"\([0-9]*\)\".*|\1 \2|p" "$page"
}
# shown_where_the_page_says NAME R,G,B: the screen is R,G,B all over NAME's
# box on the page, and black everywhere else.
shown_where_the_page_says() {
  local left top width height file inside outside
  read -r left top width height <<<"$(box "$1" | tr '\n' ' ')"
  [ -n "$height" ] || return 1
  file=$(shot "$1")
  inside=$(convert "$file" -crop "${width}x${height}+${left}+${top}" +repage -fuzz 5% -fill white -opaque "rgb($2)" \
    -fill black +opaque white -format '%[fx:mean]' info:)
  outside=$(convert "$file" -fill black -draw "rectangle $left,$top,$((left + width - 1)),$((top + height - 1))" \
    -format '%[fx:maxima]' info:)
  (($(echo "$inside > 0.999 && $outside < 0.05" | bc)))
}

wait_for 5 page_shows a.jpg || fail "a.jpg did not come first"
# The reveal takes two seconds.
wait_for 8 shown_where_the_page_says a.jpg 255,0,0 || fail "a.jpg is not where the page says: $(box a.jpg)"
key Next
wait_for 3 page_shows b.bmp || fail "Page Down did not step to b.bmp"
wait_for 3 shown_where_the_page_says b.bmp 0,255,0 || fail "b.bmp is not where the page says: $(box b.bmp)"

wait_for 5 test -s "$work/heard.raw" || fail "the track is not playing"
grep -q "$module" "/proc/$kalivue_pid/maps" || fail "the sound module loaded is not $module"
wait_for 5 eval '[ "$(tail -c 88200 "$work/heard.raw" | tr -d "\0" | wc -c)" -gt 0 ]' || fail "only silence was heard"
[ "$(message_count)" -eq 0 ] || fail "messages: $(messages)"
key Escape
wait_end 10
[ ! -e "$page" ] || fail "the page file was left behind"
stop_xvfb

echo "== purge"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get purge -y -qq kalivue >/dev/null
left=()
while read -r path; do
  [ -f "$path" ] || [ -L "$path" ] && left+=("$path")
  # A folder only the package made must go with it.
  if [ -d "$path" ] && [[ $path == */kalivue || $path == */kalivue/* ]]; then left+=("$path"); fi
done <"$installed"
((${#left[@]} == 0)) || fail "left behind after purge: ${left[*]}"
echo "installed files:"
sed 's/^/  /' "$installed"
echo "ok"
