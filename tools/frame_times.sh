#!/usr/bin/env bash
# Frame-time percentiles of a ten-minute autoplay run, per game minute and over the whole run,
# for each of several runs of the very same run (same seed, fixed frame time), then the range of
# each figure over the runs: on a shared machine the other load slows whole stretches of a run,
# so a single run's figure lands anywhere in that range.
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
frames_per_minute = 3600  # at the fixed 1/60 s

def pct(values, share):
    values = sorted(values)
    return values[int(share * (len(values) - 1))]

def figures(times):
    p50, p90, p99 = pct(times, 0.5), pct(times, 0.9), pct(times, 0.99)
    return p50, p90, p99, p99 / p50

def rows(times):
    """(label, figures) per game minute, then over the whole run."""
    minutes = len(times) // frames_per_minute
    out = [(str(m + 1), figures(times[m * frames_per_minute:(m + 1) * frames_per_minute])) for m in range(minutes)]
    return out + [("all", figures(times))]

header = "  minute   p50 ms  p90 ms  p99 ms  p99/p50"
tables = [rows(times) for times in series]
for r, table in enumerate(tables, 1):
    print(f"run {r}")
    print(header)
    for label, f in table:
        print(f"  {label:>6}  " + " ".join(f"{v:7.2f}" for v in f))
    print(f"  worst p99/p50 of a minute: {max(f[3] for _, f in table[:-1]):.2f}")

print(f"range over the {runs} runs, each figure from a single run")
print("  minute   " + " ".join(f"{name:<12}" for name in ("p50 ms", "p90 ms", "p99 ms", "p99/p50")).rstrip())
for i, (label, _) in enumerate(tables[0]):
    spans = zip(*(table[i][1] for table in tables))
    print((f"  {label:>6}  " + " ".join(f"{min(s):5.2f}-{max(s):<6.2f}" for s in spans)).rstrip())
worst = [max(f[3] for _, f in table[:-1]) for table in tables]
print(f"  worst p99/p50 of a minute: {min(worst):.2f}-{max(worst):.2f}")
PY
