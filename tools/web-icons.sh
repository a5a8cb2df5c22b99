#!/usr/bin/env bash
# Makes the browser build's home-screen icons (src/app/web/icons/, committed) from the game's own
# sprites, the player standing in its ring on the grass:
#   icon-N.png           for any use: the grass as a disc filling the square, the corners clear
#   icon-maskable-N.png  full bleed, so that a launcher may cut any shape from it: the ring stays inside
#                        the middle 80 % that every mask keeps
#   apple-touch-icon.png full bleed too (the system rounds its corners)
# Needs rsvg-convert and ImageMagick. Usage: tools/web-icons.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/web-deps.sh
missing=()
for package in librsvg2-bin imagemagick; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  web_sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive web_sudo apt-get install -y -qq "${missing[@]}"
fi

grass='#396824'  # the menu's ground
out=src/app/web/icons
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# icon NAME SIDE RING PLAYER SHAPE: the ring and the player as shares of the side (numerator over 32),
# on a full square or a disc of grass.
icon() {
  local name="$1" side="$2" ring=$(($2 * $3 / 32)) player=$(($2 * $4 / 32)) shape="$5"
  rsvg-convert -w "$ring" -h "$ring" assets/sprites/fx/player_ring.svg -o "$work/ring.png"
  rsvg-convert -w "$player" -h "$player" assets/sprites/player/player_01_stand.svg -o "$work/player.png"
  if [ "$shape" = square ]; then
    convert -size "${side}x${side}" "xc:$grass" "$work/ground.png"
  else
    convert -size "${side}x${side}" xc:none -fill "$grass" -draw "circle $((side / 2)),$((side / 2)) $((side / 2)),0" "$work/ground.png"
  fi
  convert "$work/ground.png" "$work/ring.png" -gravity center -composite \
    "$work/player.png" -gravity center -composite -depth 8 -strip "$out/$name.png"
}

for side in 192 512; do
  icon "icon-$side" "$side" 29 23 disc
  icon "icon-maskable-$side" "$side" 25 20 square
done
icon apple-touch-icon 180 25 20 square
ls -l "$out"
