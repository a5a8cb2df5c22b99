#!/usr/bin/env bash
# Regenerates the sprites and docs/contact-sheet.png, every sprite with its name, as the game rasterises them.
set -euo pipefail
cd "$(dirname "$0")/.."
python3 tools/gen_sprites.py
# The contact sheet needs the tool target; the rest of the build comes with it.
tools/setup.sh build >/dev/null
build/tools/contact_sheet "$@"
