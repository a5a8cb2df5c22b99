#!/usr/bin/env bash
# Survival and coins of the built-in autoplay against a player who stands still, over many seeds.
# Usage: tools/autoplay_stats.sh [BINARY [FIRST_SEED LAST_SEED [CAP_SECONDS]]]
# Each run is headless with the services offline and ends at its first death; a run that
# outlives CAP_SECONDS of game clock (default 1800) is stopped there and counted at the cap.
set -euo pipefail
binary="$(realpath "${1:-$(dirname "$0")/../build/src/app/harrowdusk}")"
first="${2:-1}"
last="${3:-20}"
cap="${4:-1800}"
[[ -x "$binary" ]] || { echo "no game binary at $binary (build it first)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Autoplay presses Play itself; the still player presses it once the menu has settled.
printf 'on death\n0 quit\n' >"$work/autoplay.txt"
printf 'on load\n0.5 press Canvas/Main/Play\non death\n0 quit\n' >"$work/still.txt"
frames=$(( (cap + 30) * 60 ))

run_one() {  # mode seed
    local mode="$1" seed="$2" dir="$work/$1-$2"
    local extra=()
    [[ "$mode" == autoplay ]] && extra=(--autoplay)
    mkdir -p "$dir"
    "$binary" --headless --window 480x270 --services offline --mute --data-dir "$dir/data" \
        --seed "$seed" --frames "$frames" --trace "$dir/trace.jsonl" --input "$work/$mode.txt" "${extra[@]}" \
        >"$dir/out.txt" 2>&1 || { echo "$mode seed $seed failed:" >&2; cat "$dir/out.txt" >&2; exit 1; }
}
export -f run_one
export binary work frames

for mode in autoplay still; do
    seq "$first" "$last" | sed "s/^/$mode /"
done | xargs -P "$(nproc)" -n 2 bash -c 'run_one "$0" "$1"'

python3 - "$work" "$first" "$last" "$cap" <<'EOF'
import json, sys
work, first, last, cap = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])

def outcome(path):
    run_start, end = None, None
    for line in open(path):
        e = json.loads(line)
        if e["ev"] == "scene" and e.get("index") == 1 and run_start is None:
            run_start = e["t"]
        if e["ev"] == "death":
            return e["survival"], e["coins"], False
        end = e["t"]
    # Stopped at the cap: no death, so the run's coins were never reported.
    return min(cap, end - run_start), None, True

results = {}
for mode in ("autoplay", "still"):
    runs = [outcome(f"{work}/{mode}-{seed}/trace.jsonl") for seed in range(first, last + 1)]
    times = [r[0] for r in runs]
    coins = [r[1] for r in runs if r[1] is not None]
    capped = sum(r[2] for r in runs)
    results[mode] = sum(times) / len(times)
    # The mean of the coins is over the runs that ended in a death.
    mean_coins = f"{sum(coins) / len(coins):6.1f}" if coins else "   n/a"
    print(f"{mode:8s} seeds {first}-{last}: mean survival {results[mode]:8.1f} s "
          f"(min {min(times):.1f}, max {max(times):.1f}), mean coins {mean_coins}, capped {capped}")
print(f"autoplay / still: {results['autoplay'] / results['still']:.1f}x")
EOF
