#!/usr/bin/env python3
"""Synthesises Harrowdusk's sound effects and music loops from the tables below.

`python3 tools/gen_sounds.py` renders every file; `--check` measures the rendered files. Each is
stored as Ogg Vorbis (oggenc, from vorbis-tools), a tenth of the PCM's size.
"""

import array
import io
import math
import random
import shutil
import subprocess
import sys
import wave
import zlib
from functools import lru_cache
from pathlib import Path

SR = 22050
# oggenc's quality scale. The short effects are mostly header at any quality; at 5 their peaks stay
# within 0.2 dB of the table's (at 1 a square blip rings 1 dB over). The loops keep clean seams at 1.
EFFECT_QUALITY = 5
MUSIC_QUALITY = 1
ROOT = Path(__file__).resolve().parent.parent
TABLE_SIZE = 2048
BAND_LIMIT = 7000.0  # no partial above this: squares and saws stay soft on phone speakers

EFFECT_PEAK_DB = {"click_0": -3.0, "click_1": -3.0, "coin": -4.0, "purchase": -1.2, "ability": -1.2, "death": -1.5,
                  "ability_empty": -4.0, "new_best": -1.5}
MUSIC_PEAK_DB = -9.0

# ---------------------------------------------------------------- primitives


def samples(seconds):
    return int(round(seconds * SR))


NOTE_OFFSETS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def hz(name):
    """'A4' -> 440.0; accepts sharps and flats ('C#5', 'Bb2')."""
    semis, rest = NOTE_OFFSETS[name[0]], name[1:]
    while rest[0] in "#b":
        semis += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 440.0 * 2 ** ((12 * (int(rest) + 1) + semis - 69) / 12)


def _partial(shape, k):
    if shape == "sine":
        return 1.0 if k == 1 else 0.0
    if shape == "saw":
        return 1.0 / k
    if k % 2 == 0:
        return 0.0
    if shape == "square":
        return 1.0 / k
    if shape == "triangle":
        return (-1) ** ((k - 1) // 2) / (k * k)
    raise ValueError(shape)


@lru_cache(maxsize=None)
def wavetable(shape, harmonics):
    """One band-limited cycle plus a guard sample; Lanczos sigma tames the ringing at the edges."""
    amps = []
    for k in range(1, harmonics + 1):
        x = math.pi * k / (harmonics + 1)
        a = _partial(shape, k) * math.sin(x) / x
        if a:
            amps.append((k, a))
    w = 2 * math.pi / TABLE_SIZE
    table = [sum(a * math.sin(w * k * i) for k, a in amps) for i in range(TABLE_SIZE)]
    peak = max(abs(v) for v in table)
    table = [v / peak for v in table]
    table.append(table[0])
    return table


def osc(shape, freq, n, phase=0.0):
    """freq is Hz or a per-sample list of Hz (for sweeps)."""
    sweep = isinstance(freq, list)
    top = max(freq) if sweep else freq
    table = wavetable(shape, 1 if shape == "sine" else max(1, int(BAND_LIMIT / top)))
    step = TABLE_SIZE / SR
    pos = (phase % 1.0) * TABLE_SIZE
    out = [0.0] * n
    for i in range(n):
        j = int(pos)
        a = table[j]
        out[i] = a + (table[j + 1] - a) * (pos - j)
        pos += (freq[i] if sweep else freq) * step
        while pos >= TABLE_SIZE:
            pos -= TABLE_SIZE
    return out


def glide(f0, f1, n):
    """Exponential sweep from f0 to f1 over n samples."""
    ratio = f1 / f0
    return [f0 * ratio ** (i / max(1, n - 1)) for i in range(n)]


def vibrato(freq, n, rate, depth, delay=0.0):
    """Per-sample frequency wobbling by +-depth (fraction), fading in after delay seconds."""
    d = samples(delay)
    fade = samples(0.15)
    w = 2 * math.pi * rate / SR
    return [freq * (1 + depth * min(1.0, max(0, i - d) / fade) * math.sin(w * i)) for i in range(n)]


def noise(n, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def add(*signals):
    return [sum(v) for v in zip(*signals)]


def gain(x, g):
    return [v * g for v in x]


def perc(n, decay, attack=0.002, tail=0.005):
    """Percussive envelope: short linear attack, exponential decay, tapered end so nothing is cut off."""
    na, nt, k = max(1, samples(attack)), max(1, samples(tail)), 1.0 / (decay * SR)
    return [min(1.0, i / na) * math.exp(-i * k) * min(1.0, (n - i) / nt) for i in range(n)]


def adsr(gate, attack, decay, sustain, release):
    """Times in seconds; the result lasts gate + release and ends at zero."""
    na, nd, ng, nr = (max(1, samples(t)) for t in (attack, decay, gate, release))
    env = []
    for i in range(ng):
        if i < na:
            env.append(i / na)
        elif i < na + nd:
            env.append(1.0 - (1.0 - sustain) * (i - na) / nd)
        else:
            env.append(sustain)
    held = env[-1]
    env.extend(held * (1.0 - i / nr) ** 2 for i in range(nr))
    return env


def lowpass(x, cutoff, poles=1):
    """Cascaded one-pole low-pass; cutoff is Hz or a per-sample list."""
    sweep = isinstance(cutoff, list)
    k = -2 * math.pi / SR
    coefs = [1 - math.exp(k * c) for c in cutoff] if sweep else None
    a = 1 - math.exp(k * cutoff) if not sweep else 0.0
    for _ in range(poles):
        y, out = 0.0, [0.0] * len(x)
        for i, v in enumerate(x):
            y += (coefs[i] if sweep else a) * (v - y)
            out[i] = y
        x = out
    return x


def highpass(x, cutoff):
    return [v - l for v, l in zip(x, lowpass(x, cutoff))]


def echo(x, delay, feedback, wet, wrap=False):
    """Feedback delay. With wrap the tail folds onto the start, so a loop stays seamless."""
    d = samples(delay)
    y = list(x)
    # a negative index reads the end of the buffer: the previous time round the loop
    for _ in range(3 if wrap else 1):
        for i in range(d if not wrap else 0, len(x)):
            y[i] = x[i] + feedback * y[i - d]
    return [a + wet * (b - a) for a, b in zip(x, y)]


def mix(dst, src, start, level=1.0, wrap=False):
    n = len(dst)
    for i, v in enumerate(src):
        j = start + i
        if j >= n:
            if not wrap:
                break
            j %= n
        dst[j] += level * v


def fade_edges(x, fade_in=0.001, tail=0.1):
    """Ramp in over fade_in seconds and out over the last `tail` fraction, so no effect starts or stops on a step."""
    n, ni = len(x), max(1, samples(fade_in))
    no = max(1, int(n * tail))
    return [v * min(1.0, i / ni, (n - 1 - i) / no) for i, v in enumerate(x)]


def peak(x):
    return max(abs(v) for v in x)


def normalise(x, peak_db):
    return gain(x, 10 ** (peak_db / 20) / peak(x))


def tool(name):
    found = shutil.which(name)
    if not found:
        raise SystemExit(f"gen_sounds: no {name} (apt-get install vorbis-tools)")
    return found


def write_ogg(path, x, quality):
    """Mono 16-bit PCM through oggenc; a serial number from the name keeps the bytes the same run to run."""
    pcm = array.array("h", (max(-32767, min(32767, int(round(v * 32767)))) for v in x))
    if sys.byteorder == "big":
        pcm.byteswap()
    wav = io.BytesIO()
    with wave.open(wav, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(pcm.tobytes())
    path.parent.mkdir(parents=True, exist_ok=True)
    serial = zlib.crc32(path.stem.encode())
    tmp = path.with_suffix(".ogg.tmp")
    subprocess.run([tool("oggenc"), "-Q", "-q", str(quality), "--serial", str(serial), "-o", str(tmp), "-"],
                   input=wav.getvalue(), check=True)
    tmp.replace(path)


# ---------------------------------------------------------------- instruments


def bell(freq, dur, decay=0.35, shimmer=0.2):
    """Struck metal: a fundamental, a quick octave and a faint inharmonic partial."""
    n = samples(dur)
    # upper partials die first, as on a real bar
    fast = perc(n, decay * 0.4)
    ring = add(gain(perc(n, decay), 0.7), gain(fast, 0.3))
    upper = add(gain(osc("sine", freq * 2, n), 0.3), gain(osc("sine", freq * 2.76, n), shimmer))
    return add(mul(osc("sine", freq, n), ring), gain(mul(upper, fast), 0.3))


def kick():
    n = samples(0.32)
    body = mul(osc("sine", [48 + 115 * math.exp(-i / (0.03 * SR)) for i in range(n)], n), perc(n, 0.11))
    click = mul(lowpass(noise(samples(0.006), random.Random(7)), 3500), perc(samples(0.006), 0.002, 0.0005))
    mix(body, click, 0, 0.5)
    return body


def hat(rng, decay):
    n = samples(decay * 5)
    return mul(highpass(noise(n, rng), 3500), perc(n, decay, 0.0005))


def snare(rng):
    n = samples(0.2)
    rattle = mul(lowpass(highpass(noise(n, rng), 1200), 7000), perc(n, 0.07, 0.001))
    tone = mul(osc("triangle", glide(230, 170, n), n), perc(n, 0.04))
    return add(gain(rattle, 0.8), gain(tone, 0.5))


def bass(freq, dur):
    """Plucky square with a sub octave; the filter snaps open on each note."""
    env = adsr(dur, 0.003, 0.12, 0.6, 0.03)
    n = len(env)
    tone = add(osc("square", freq, n), gain(osc("sine", freq / 2, n), 0.4))
    cutoff = [260 + 1500 * math.exp(-i / (0.05 * SR)) for i in range(n)]
    return mul(lowpass(tone, cutoff, poles=2), env)


def pluck(freq, dur, bright=2600):
    n = samples(dur)
    cutoff = [500 + bright * math.exp(-i / (0.04 * SR)) for i in range(n)]
    return mul(lowpass(osc("square", freq, n), cutoff, poles=2), perc(n, dur * 0.35))


def pad(notes, dur, attack, release, cutoff, shape="saw", detune=0.004):
    """Detuned pairs per chord tone, darkened; slow envelopes so chords melt into each other."""
    env = adsr(dur, attack, dur * 0.5, 0.75, release)
    n = len(env)
    voices = []
    for k, name in enumerate(notes):
        f = hz(name)
        voices.append(osc(shape, f * (1 + detune), n, phase=0.13 * k))
        voices.append(osc(shape, f * (1 - detune), n, phase=0.61 * k + 0.3))
    return mul(lowpass(add(*voices), cutoff, poles=2), gain(env, 1.0 / len(notes)))


def lead(freq, dur):
    env = adsr(dur, 0.01, 0.1, 0.7, 0.08)
    n = len(env)
    tone = add(osc("square", vibrato(freq, n, 5.5, 0.006, 0.12), n), gain(osc("triangle", freq, n), 0.8))
    return mul(lowpass(tone, 2400, poles=2), env)


def parse_line(line, unit):
    """'C5:4 r:2 A4:2' -> [(start, length, note)], positions in units, rests dropped."""
    events, pos = [], 0.0
    for token in line.split():
        name, length = token.split(":")
        if name != "r":
            events.append((pos * unit, float(length) * unit, name))
        pos += float(length)
    return events


# ---------------------------------------------------------------- effects


def click_0():
    """Bright, tight tick."""
    n = samples(0.04)
    tone = mul(osc("sine", glide(2300, 1500, n), n), perc(n, 0.007, 0.0004))
    snap = mul(highpass(noise(n, random.Random(11)), 3000), perc(n, 0.0015, 0.0002))
    return add(tone, gain(snap, 0.5))


def click_1():
    """Lower, woody tock."""
    n = samples(0.06)
    body = mul(osc("triangle", glide(760, 560, n), n), perc(n, 0.014, 0.0008))
    ring = mul(osc("sine", 1510, n), perc(n, 0.006, 0.0008))
    knock = mul(lowpass(noise(n, random.Random(12)), 1800), perc(n, 0.003, 0.0003))
    return add(body, gain(ring, 0.4), gain(knock, 0.5))


COIN_NOTES = (("B5", 0.0, 0.05), ("E6", 0.045, 0.105))  # (note, start s, length s)


def coin():
    """Two-note blip, a rising fourth; rounded tone so a hundred of them don't grate."""
    out = [0.0] * samples(0.15)
    for name, start, dur in COIN_NOTES:
        n = samples(dur)
        f = hz(name)
        tone = add(gain(osc("square", f, n), 0.5), osc("sine", f, n), gain(osc("sine", 2 * f, n), 0.15))
        mix(out, mul(lowpass(tone, 4500), perc(n, dur * 0.45, 0.001)), samples(start))
    return out


PURCHASE_ARP = ("A5", "C#6", "E6", "A6")
PURCHASE_STEP = 0.06


def purchase():
    """Register 'cha' then a rising A-major bell arpeggio that rings out."""
    out = [0.0] * samples(0.55)
    rng = random.Random(21)
    n = samples(0.09)
    cha = mul(lowpass(highpass(noise(n, rng), 2500), 9000), perc(n, 0.025, 0.001))
    mix(out, cha, 0, 0.45)
    for k, name in enumerate(PURCHASE_ARP):
        start = samples(0.03 + k * PURCHASE_STEP)
        mix(out, bell(hz(name), 0.55 - 0.03 - k * PURCHASE_STEP, decay=0.1 + 0.03 * k), start, 0.45)
    return echo(out, 0.07, 0.3, 0.35)


def ability():
    """Rising whoosh with a climbing square, capped by a sparkle."""
    n = samples(0.6)
    rng = random.Random(31)
    swell = [math.sin(math.pi * min(1.0, i / n * 1.15)) ** 1.5 for i in range(n)]
    sweep = glide(500, 5000, n)
    air = highpass(lowpass(noise(n, rng), sweep, poles=2), [f * 0.35 for f in sweep])
    rise_env = adsr(0.36, 0.02, 0.2, 0.7, 0.2)
    rise_n = len(rise_env)
    climb = glide(hz("A3"), hz("A5"), rise_n)
    rise = add(osc("square", climb, rise_n), osc("square", [f * 1.5 for f in climb], rise_n))
    rise = mul(lowpass(rise, 3000, poles=2), rise_env)
    out = gain(mul(air, swell), 1.3)
    mix(out, rise, 0, 0.3)
    for k, name in enumerate(("E6", "A6", "C#7")):
        mix(out, bell(hz(name), 0.26 - 0.03 * k, decay=0.08), samples(0.3 + 0.035 * k), 0.3)
    return out


def death():
    """A blunt thud under a falling minor third: short, so the death screen follows at once."""
    n = samples(0.5)
    rng = random.Random(41)
    thud_n = samples(0.18)
    thud = mul(osc("sine", glide(140, 45, thud_n), thud_n), perc(thud_n, 0.06, 0.001))
    knock = mul(lowpass(noise(thud_n, rng), 900), perc(thud_n, 0.02, 0.0005))
    out = [0.0] * n
    mix(out, add(thud, gain(knock, 0.6)), 0)
    for name, start in (("E4", 0.02), ("C#4", 0.14)):
        tone_n = samples(0.5 - start)
        f = glide(hz(name), hz(name) * 0.94, tone_n)
        tone = add(osc("triangle", f, tone_n), gain(osc("square", f, tone_n), 0.25))
        mix(out, mul(lowpass(tone, 2200), perc(tone_n, 0.12, 0.004)), samples(start), 0.45)
    return out


def ability_empty():
    """A dull, muffled knock that falls a little: the button answers, but nothing is in it."""
    n = samples(0.16)
    rng = random.Random(51)
    body = mul(osc("triangle", glide(220, 150, n), n), perc(n, 0.045, 0.002))
    knock = mul(lowpass(noise(n, rng), 600), perc(n, 0.012, 0.0005))
    return lowpass(add(body, gain(knock, 0.5)), 1400)


NEW_BEST_NOTES = (("G5", 0.0, 0.09), ("C6", 0.08, 0.09), ("E6", 0.16, 0.5))  # (note, start s, length s)
NEW_BEST_SPARKLE = ("G6", "C7", "E7")


def new_best():
    """A quick rising fanfare to a held major third, with a sparkle over its last note."""
    out = [0.0] * samples(0.7)
    for name, start, dur in NEW_BEST_NOTES:
        n = samples(dur)
        f = hz(name)
        tone = add(gain(osc("square", f, n), 0.35), osc("triangle", f, n), gain(osc("sine", 2 * f, n), 0.2))
        mix(out, mul(lowpass(tone, 5000), perc(n, dur * 0.5, 0.003)), samples(start), 0.6)
    for k, name in enumerate(NEW_BEST_SPARKLE):
        mix(out, bell(hz(name), 0.4 - 0.05 * k, decay=0.09), samples(0.2 + 0.04 * k), 0.25)
    return echo(out, 0.09, 0.25, 0.3)


# ---------------------------------------------------------------- run loop: A minor, 126 bpm

RUN_BPM = 126
RUN_STEP = 60 / RUN_BPM / 4  # one sixteenth, in seconds

# one bar each: (bass root, chord voicing)
RUN_BARS = (
    ("A2", ("A3", "C4", "E4")),
    ("A2", ("A3", "C4", "E4")),
    ("F2", ("A3", "C4", "F4")),
    ("E2", ("G#3", "B3", "E4")),
    ("A2", ("A3", "C4", "E4")),
    ("A2", ("G3", "C4", "E4")),
    ("D2", ("A3", "D4", "F4")),
    ("E2", ("G#3", "B3", "E4")),
    ("F2", ("A3", "C4", "F4")),
    ("G2", ("G3", "B3", "D4")),
    ("D2", ("A3", "D4", "F4")),
    ("E2", ("G#3", "B3", "D4")),
)

# sixteenth grids, one bar long; the *_FILL rows close each four-bar phrase
BASS_GRID = "r.rrr.rrr.rrr.of"  # r root, o octave up, f fifth up
KICK_GRID = "x...x...x...x..."
KICK_FILL = "x...x...x..x.x.."
SNARE_GRID = "....x.......x..."
SNARE_FILL = "....x.......x.xx"
HAT_GRID = "x-o-x-o-x-o-x-ox"  # x closed, - soft closed, o open
ARP_ORDER = (0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 2, 3, 1)  # index into chord + octave
ARP_FROM_BAR = 4

# the lead enters for the last phrase (bars 9-12); lengths in sixteenths
RUN_LEAD = (
    "C5:4 A4:2 C5:2 D5:4 C5:2 A4:2",
    "B4:4 G4:2 B4:2 D5:4 B4:2 G4:2",
    "A4:4 F4:2 A4:2 D5:4 F5:2 E5:2",
    "E5:6 D5:2 C5:2 B4:2 G#4:2 B4:2",
)
RUN_LEVELS = {"kick": 0.7, "snare": 0.6, "hat": 0.24, "bass": 0.34, "pad": 0.3, "arp": 0.16, "lead": 0.22}


def sidechain(n, beat, depth, recover):
    """Gain that dips on every beat, so the kick punches through the held parts."""
    k = 1.0 / (recover * SR)
    return [1.0 - depth * math.exp(-(i % beat) * k) for i in range(n)]


def run_drums(out, bar_start, last_in_phrase, rng):
    step = samples(RUN_STEP)
    kicks, snares = (KICK_FILL, SNARE_FILL) if last_in_phrase else (KICK_GRID, SNARE_GRID)
    for s in range(16):
        at = bar_start + s * step
        if kicks[s] == "x":
            mix(out, kick(), at, RUN_LEVELS["kick"], wrap=True)
        if snares[s] == "x":
            mix(out, snare(rng), at, RUN_LEVELS["snare"] * (0.7 if s > 12 else 1.0), wrap=True)
        style = HAT_GRID[s]
        decay, vel = {"x": (0.025, 1.0), "-": (0.018, 0.5), "o": (0.06, 0.8)}[style]
        mix(out, hat(rng, decay), at, RUN_LEVELS["hat"] * vel, wrap=True)


def run_bass(out, bar_start, root):
    step = samples(RUN_STEP)
    f = hz(root)
    for s, ch in enumerate(BASS_GRID):
        if ch != ".":
            ratio = {"r": 1.0, "o": 2.0, "f": 1.5}[ch]
            mix(out, bass(f * ratio, RUN_STEP * 0.8), bar_start + s * step, RUN_LEVELS["bass"], wrap=True)


def run_arp(out, bar_start, chord):
    step = samples(RUN_STEP)
    tones = [hz(n) * 2 for n in chord] + [hz(chord[0]) * 4]
    for s, idx in enumerate(ARP_ORDER):
        accent = 1.0 if s % 4 == 0 else 0.7
        mix(out, pluck(tones[idx], RUN_STEP * 2.5), bar_start + s * step, RUN_LEVELS["arp"] * accent, wrap=True)


def run_loop():
    bar = samples(RUN_STEP * 16)
    n = bar * len(RUN_BARS)
    rng = random.Random(1260)
    drums, held, arp = [0.0] * n, [0.0] * n, [0.0] * n
    for b, (root, chord) in enumerate(RUN_BARS):
        start = b * bar
        run_drums(drums, start, b % 4 == 3, rng)
        run_bass(held, start, root)
        mix(held, pad(chord, RUN_STEP * 16, 0.08, 0.25, 1500), start, RUN_LEVELS["pad"], wrap=True)
        if b >= ARP_FROM_BAR:
            run_arp(arp, start, chord)
    lead_start = bar * (len(RUN_BARS) - len(RUN_LEAD))
    for b, line in enumerate(RUN_LEAD):
        for at, dur, name in parse_line(line, RUN_STEP):
            mix(held, lead(hz(name), dur * 0.9), lead_start + b * bar + samples(at), RUN_LEVELS["lead"], wrap=True)
    held = mul(held, sidechain(n, samples(RUN_STEP * 4), 0.45, 0.09))
    arp = echo(arp, RUN_STEP * 3, 0.35, 0.5, wrap=True)
    return normalise(add(drums, held, arp), MUSIC_PEAK_DB)


# ---------------------------------------------------------------- menu loop: D minor, 90 bpm

MENU_BPM = 90
MENU_BEAT = 60 / MENU_BPM
MENU_BARS = 8

# (first bar, bars held, voicing); the Bb chord's E gives the dusk its unease
MENU_PADS = (
    (0, 2, ("D3", "A3", "E4", "F4")),
    (2, 2, ("Bb2", "F3", "A3", "E4")),
    (4, 2, ("G2", "D3", "A3", "Bb3")),
    (6, 1, ("A2", "E3", "A3", "D4")),
    (7, 1, ("A2", "E3", "G3", "C#4")),
)

# music box, one bar per line, lengths in beats
MENU_MELODY = (
    "A4:1 D5:1 E5:1 F5:1",
    "E5:2 r:2",
    "Bb4:1 D5:1 F5:1 A5:1",
    "G5:1.5 F5:0.5 E5:2",
    "D5:1 A4:1 F5:1 E5:1",
    "D5:3 r:1",
    "E5:1 D5:1 A4:1 E4:1",
    "C#5:2 E5:1 G5:1",
)

# wind gusts: (start beat, length in beats, peak cutoff Hz)
MENU_WIND = ((0, 12, 900), (11, 10, 700), (21, 13, 1100))
MENU_LEVELS = {"pad": 0.45, "drone": 0.22, "bell": 0.45, "wind": 0.5}


def loop_drone(notes, n, tremolo_cycles):
    """Held tones tuned to whole cycles per loop, so they join without a seam."""
    out = [0.0] * n
    for name in notes:
        cycles = round(hz(name) * n / SR)
        mix(out, osc("triangle", cycles * SR / n, n), 0)
    w = 2 * math.pi * tremolo_cycles / n
    return [v * (0.8 + 0.2 * math.sin(w * i)) / len(notes) for i, v in enumerate(out)]


def wind_gust(beats, top, rng):
    n = samples(beats * MENU_BEAT)
    shape = [math.sin(math.pi * i / n) ** 2 for i in range(n)]
    air = lowpass(noise(n, rng), [180 + top * s for s in shape], poles=2)
    return mul(highpass(air, 150), shape)


def menu_loop():
    bar = samples(MENU_BEAT * 4)
    n = bar * MENU_BARS
    out = loop_drone(("D2", "D3"), n, 4)
    out = gain(out, MENU_LEVELS["drone"])
    for first, length, voicing in MENU_PADS:
        sound = pad(voicing, length * 4 * MENU_BEAT, 1.2, 2.0, 900, shape="triangle", detune=0.003)
        mix(out, sound, first * bar, MENU_LEVELS["pad"], wrap=True)
    bells = [0.0] * n
    for b, line in enumerate(MENU_MELODY):
        for at, dur, name in parse_line(line, MENU_BEAT):
            mix(bells, bell(hz(name), dur + 1.2, decay=0.6), b * bar + samples(at), wrap=True)
    mix(out, echo(bells, MENU_BEAT * 0.75, 0.4, 0.45, wrap=True), 0, MENU_LEVELS["bell"])
    rng = random.Random(900)
    for start, beats, top in MENU_WIND:
        mix(out, wind_gust(beats, top, rng), samples(start * MENU_BEAT), MENU_LEVELS["wind"], wrap=True)
    return normalise(out, MUSIC_PEAK_DB)


# ---------------------------------------------------------------- files and checks

EFFECTS = {"click_0": click_0, "click_1": click_1, "purchase": purchase, "coin": coin, "ability": ability, "death": death,
           "ability_empty": ability_empty, "new_best": new_best}
LOOPS = {"menu_loop": menu_loop, "run_loop": run_loop}


def effect_path(name):
    return ROOT / "assets" / "sounds" / f"{name}.ogg"


def loop_path(name):
    return ROOT / "assets" / "music" / f"{name}.ogg"


def render():
    for name, make in EFFECTS.items():
        write_ogg(effect_path(name), normalise(fade_edges(make()), EFFECT_PEAK_DB[name]), EFFECT_QUALITY)
    for name, make in LOOPS.items():
        write_ogg(loop_path(name), make(), MUSIC_QUALITY)


def read_ogg(path):
    """The file as it plays: decoded by oggdec."""
    decoded = subprocess.run([tool("oggdec"), "-Q", "-o", "-", str(path)], capture_output=True, check=True).stdout
    with wave.open(io.BytesIO(decoded), "rb") as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (1, 2, SR):
            raise ValueError(f"{path.name}: expected mono 16-bit {SR} Hz")
        pcm = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        pcm.byteswap()
    return pcm


def db(v):
    return 20 * math.log10(max(v, 1e-9) / 32767)


def measure(pcm):
    """(seconds, peak dBFS, RMS dBFS, loudest 30 ms RMS dBFS); the last is how hard a short effect hits."""
    sq = [v * v for v in pcm]
    win = min(len(sq), samples(0.03))
    run = best = sum(sq[:win])
    for i in range(win, len(sq)):
        run += sq[i] - sq[i - win]
        best = max(best, run)
    return len(pcm) / SR, db(max(abs(v) for v in pcm)), db(math.sqrt(sum(sq) / len(sq))), db(math.sqrt(best / win))


def loop_seam(pcm):
    """(jump across the loop point, largest step within 10 ms either side of it,
    quieter RMS dBFS of the first and last 100 ms: a gap at the seam would show there)."""
    w = samples(0.01)
    around = list(pcm[-w:]) + list(pcm[:w])
    nearby = max(abs(around[i] - around[i - 1]) for i in range(1, len(around)) if i != w)
    edge = samples(0.1)
    edge_rms = min(db(math.sqrt(sum(v * v for v in part) / edge)) for part in (pcm[:edge], pcm[-edge:]))
    return abs(pcm[0] - pcm[-1]), nearby, edge_rms


def report(name, pcm):
    secs, pk, rms, hit = measure(pcm)
    print(f"{name + '.ogg':18} {secs:6.3f} s  peak {pk:6.1f} dBFS  rms {rms:6.1f} dBFS  30 ms rms {hit:6.1f} dBFS", end="")
    return pk, rms, hit


def check():
    failures, hits, music_rms = [], [], []
    for name in EFFECTS:
        pk, _, hit = report(name, read_ogg(effect_path(name)))
        print()
        hits.append(hit)
        if pk > -1.0:
            failures.append(f"{name}: peak {pk:.1f} dBFS is above -1 dBFS")
    for name in LOOPS:
        pcm = read_ogg(loop_path(name))
        pk, rms, _ = report(name, pcm)
        jump, nearby, edge_rms = loop_seam(pcm)
        print(f"  loop jump {jump} (steps nearby <= {nearby}), edges rms {edge_rms:.1f} dBFS")
        music_rms.append(rms)
        if pk > -6.0:
            failures.append(f"{name}: peak {pk:.1f} dBFS is louder than -6 dBFS")
        if jump > nearby:
            failures.append(f"{name}: loop jump {jump} stands out from the music around it")
        if edge_rms < -45.0:
            failures.append(f"{name}: near-silent edge ({edge_rms:.1f} dBFS), the loop would gap")
    if max(music_rms) > min(hits) - 6.0:
        failures.append("music RMS is not at least 6 dB under every effect's 30 ms RMS")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--check"]:
        return check()
    if argv[1:]:
        print("usage: gen_sounds.py [--check]")
        return 2
    render()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
