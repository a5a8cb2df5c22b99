#!/usr/bin/env bash
# Makes the browser build's home-screen icons (src/app/web/icons/, committed) from the game's own
# sprites: the player standing in its ring on the grass, full bleed so that a launcher may cut any
# shape from it (the ring stays inside the middle 80 %). Needs rsvg-convert and ImageMagick.
# Usage: tools/web-icons.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/web-deps.sh
for tool in rsvg-convert:librsvg2-bin convert:imagemagick; do
  command -v "${tool%%:*}" >/dev/null || { web_sudo apt-get update -qq; DEBIAN_FRONTEND=noninteractive web_sudo apt-get install -y -qq "${tool#*:}"; }
done

grass='#396824'  # the menu's ground
out=src/app/web/icons
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
# The ring and the player as shares of the icon's side.
for entry in icon-192:192 icon-512:512 apple-touch-icon:180; do
  name="${entry%%:*}" side="${entry#*:}"
  ring=$((side * 25 / 32)) player=$((side * 5 / 8))
  rsvg-convert -w "$ring" -h "$ring" assets/sprites/fx/player_ring.svg -o "$work/ring.png"
  rsvg-convert -w "$player" -h "$player" assets/sprites/player/player_01_stand.svg -o "$work/player.png"
  convert -size "${side}x${side}" "xc:$grass" "$work/ring.png" -gravity center -composite \
    "$work/player.png" -gravity center -composite -depth 8 -strip "$out/$name.png"
done
ls -l "$out"
