#!/usr/bin/env bash
# Writes the screenshots in docs/: the game headless at 1280x720 (and at a phone's 19.5:9 and a
# tablet's 4:3), driven by input scripts, each run with a new profile.
# Usage: tools/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
tools/setup.sh "$build"
game="$(cd "$build" && pwd)/src/app/harrowdusk"
docs="$PWD/docs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pids=()

# [SIZE=WxH] shoot NAME [ARGS...]: plays the script read from stdin; extra arguments go to the game.
shoot() {
  local name="$1"
  shift
  cat >"$work/$name.txt"
  "$game" --headless --window "${SIZE:-1280x720}" --seed 1 --services offline --data-dir "$work/$name" \
    --input "$work/$name.txt" --trace "$work/$name.jsonl" "$@"
}

shoot menu <<EOF &
on load
1.0 screenshot $docs/screenshot-menu.png
1.2 press Canvas/Main/Options
2.0 screenshot $docs/screenshot-options.png
2.2 press Canvas/Options/Back
2.5 press Canvas/Main/Shop
2.8 press Canvas/Shop/ShopButtons/Skins
3.5 screenshot $docs/screenshot-shop-skins.png
3.7 press Canvas/Shop/Back
3.9 press Canvas/Shop/ShopButtons/ZombieSkins
4.5 screenshot $docs/screenshot-shop-zombies.png
4.7 press Canvas/Shop/Back
4.9 press Canvas/Shop/ShopButtons/Abilities
5.5 screenshot $docs/screenshot-shop-abilities.png
5.7 quit
EOF
pids+=($!)

# Walking to the right, the back key pauses; after the resume the character stands until caught.
shoot run <<EOF &
on load
0.5 press Canvas/Main/Play
on scene
0.5 down 1 450 450
0.6 move 1 560 470
3.0 key back
3.5 screenshot $docs/screenshot-pause.png
4.0 press Canvas/DeathButtons/Resume
4.1 up 1
on death
1.5 screenshot $docs/screenshot-death.png
1.7 quit
EOF
pids+=($!)

# The built-in player from the start of its first run; `on scene` waits for the run scene.
shoot autoplay --autoplay <<EOF &
on load
on scene
10.0 screenshot $docs/screenshot-run-10s.png
180.0 screenshot $docs/screenshot-run-3min.png
180.1 quit
EOF
pids+=($!)

# Other shapes: a phone at 19.5:9 and a tablet at 4:3.
for shape in phone:1280x590 tablet:1280x960; do
  device="${shape%%:*}"
  SIZE="${shape#*:}" shoot "$device-menu" <<EOF &
on load
1.0 screenshot $docs/screenshot-$device-menu.png
1.2 press Canvas/Main/Shop
1.5 press Canvas/Shop/ShopButtons/Skins
2.2 screenshot $docs/screenshot-$device-shop.png
2.4 quit
EOF
  pids+=($!)
  SIZE="${shape#*:}" shoot "$device-run" --autoplay <<EOF &
on load
on scene
10.0 screenshot $docs/screenshot-$device-run.png
10.1 quit
EOF
  pids+=($!)
done

# The phone at 19.5:9 as a new player meets it (scenes shared with the browser's shots, in
# tools/shots/): the first run's hints, standing still, a finger on the empty ability bar; a
# death's flash and burst, then a second run that outlives the first and shows "New best!"; the
# free revive's first frame and the revived life's death; the shop's descriptions and the zombie
# skins' note; the dusk, three minutes into the built-in player's run.
phone_scene() {
  local scene="$1"
  shift
  sed "s|@OUT@|$docs/screenshot-phone-|" "tools/shots/$scene.txt" | SIZE=1280x590 shoot "phone-$scene" "$@"
}
phone_scene first-run &
pids+=($!)
phone_scene death &
pids+=($!)
phone_scene revive &
pids+=($!)
phone_scene shop-more &
pids+=($!)
phone_scene dusk --autoplay &
pids+=($!)

# A coin picked up at 19.5:9: the outlined "+1" rising above the character, a bronze coin on the left.
SIZE=1280x590 shoot phone-pickup --autoplay <<EOF &
on load
on scene
35.75 screenshot $docs/screenshot-phone-pickup.png
35.8 quit
EOF
pids+=($!)

for pid in "${pids[@]}"; do wait "$pid"; done
if grep -q '"ev":"death"' "$work/autoplay.jsonl"; then
  echo "note: autoplay died before the three-minute shot:" >&2
  grep '"ev":"death"' "$work/autoplay.jsonl" >&2
fi
ls -l "$docs"/screenshot-*.png
