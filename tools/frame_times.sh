#!/usr/bin/env bash
# Frame-time percentiles of a ten-minute autoplay run, per game minute and over the whole run,
# for single runs and for the fastest time each frame took over several runs of the very same
# run (same seed, fixed frame time): on a shared machine the other load slows whole stretches
# of a run, and the per-frame minimum leaves what the game's own work costs.
# Usage: tools/frame_times.sh [BINARY [RUNS [SEED [WINDOW]]]]
set -euo pipefail
binary="$(realpath "${1:-$(dirname "$0")/../build/src/app/harrowdusk}")"
runs="${2:-3}"
seed="${3:-3}"
window="${4:-1280x720}"
[[ -x "$binary" ]] || { echo "no game binary at $binary (build it first)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for ((r = 1; r <= runs; r++)); do
    "$binary" --headless --autoplay --seed "$seed" --window "$window" --services offline --mute \
        --data-dir "$work/data$r" --frames 36002 --frame-times "$work/run$r.txt" >/dev/null
done

python3 - "$work" "$runs" <<'PY'
import sys

work, runs = sys.argv[1], int(sys.argv[2])
series = [[float(v) for v in open(f"{work}/run{r}.txt")] for r in range(1, runs + 1)]
fastest = [min(frame) for frame in zip(*series)]

def pct(values, share):
    values = sorted(values)
    return values[int(share * (len(values) - 1))]

def report(name, times):
    print(name)
    print("  minute   p50 ms  p90 ms  p99 ms  p99/p50")
    worst = 0
    for m in range(len(times) // 3600):
        minute = times[m * 3600:(m + 1) * 3600]
        p50, p90, p99 = pct(minute, 0.5), pct(minute, 0.9), pct(minute, 0.99)
        worst = max(worst, p99 / p50)
        print(f"  {m + 1:6d}  {p50:7.2f} {p90:7.2f} {p99:7.2f}  {p99 / p50:7.2f}")
    p50, p90, p99 = pct(times, 0.5), pct(times, 0.9), pct(times, 0.99)
    print(f"     all  {p50:7.2f} {p90:7.2f} {p99:7.2f}  {p99 / p50:7.2f}")
    print(f"  worst p99/p50 of a minute: {worst:.2f}")

for r, times in enumerate(series, 1):
    report(f"run {r}", times)
report(f"fastest of {runs} runs, frame by frame", fastest)
PY
