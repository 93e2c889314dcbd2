#!/usr/bin/env python3
"""Writes the game's sound clips into assets/Sounds/ as 16-bit mono WAV files.

Everything is synthesized here from sine partials and envelopes, so the output is the same on every
run and the repository holds no recorded samples. Run it again after changing a sound:

    python3 scripts/make_sounds.py [assets/Sounds]
"""

import math
import os
import struct
import sys
import wave

RATE = 22050


def seconds(n):
    return int(round(n * RATE))


def envelope(t, attack, decay):
    """A quick linear rise, then an exponential fall with `decay` seconds per e-fold."""
    if t < attack:
        return t / attack
    return math.exp(-(t - attack) / decay)


def fade_edges(samples, fade=0.004):
    # A few milliseconds of ramp at both ends keeps a clip from clicking when it starts or is cut.
    n = min(seconds(fade), len(samples) // 2)
    for i in range(n):
        g = i / n
        samples[i] *= g
        samples[-1 - i] *= g
    return samples


def jump():
    # A soft upward chirp: a sine gliding a fifth up, with a little octave on top.
    length = 0.16
    out = []
    phase = 0.0
    for i in range(seconds(length)):
        t = i / RATE
        k = t / length
        freq = 560.0 * (1.0 + 0.5 * (1.0 - (1.0 - k) ** 2))
        phase += 2 * math.pi * freq / RATE
        env = envelope(t, 0.008, 0.05)
        out.append(env * (0.8 * math.sin(phase) + 0.15 * math.sin(2 * phase)))
    return fade_edges(out)


def bell(freq, t):
    # Bell-like partials: the fundamental, an octave and two slightly inharmonic overtones that die
    # away faster, which is what makes a chime sound bright rather than like an organ.
    partials = ((1.0, 1.0, 0.45), (2.0, 0.45, 0.25), (2.76, 0.3, 0.12), (5.4, 0.12, 0.05))
    return sum(a * math.exp(-t / d) * math.sin(2 * math.pi * freq * m * t) for m, a, d in partials)


def breakline():
    # Two quick bell notes a fifth apart (E6 then B6).
    length = 0.75
    notes = ((0.0, 1318.5), (0.07, 1975.5))
    out = []
    for i in range(seconds(length)):
        t = i / RATE
        s = 0.0
        for start, freq in notes:
            if t >= start:
                u = t - start
                s += min(1.0, u / 0.002) * bell(freq, u)
        out.append(0.42 * s)
    return fade_edges(out)


def gameover():
    # A falling tone: a warm square-ish wave sliding down an octave and a fourth, with a slow
    # vibrato and a long fade.
    length = 1.3
    out = []
    phase = 0.0
    for i in range(seconds(length)):
        t = i / RATE
        k = t / length
        freq = 587.3 * 2 ** (-1.42 * k) * (1.0 + 0.012 * math.sin(2 * math.pi * 5.5 * t))
        phase += 2 * math.pi * freq / RATE
        tone = math.sin(phase) + math.sin(3 * phase) / 5 + math.sin(5 * phase) / 14
        env = min(1.0, t / 0.01) * (1.0 - k) ** 1.6
        out.append(0.55 * env * tone)
    return fade_edges(out)


def midi(n):
    return 440.0 * 2 ** ((n - 69) / 12)


def music():
    # A gentle loop at 100 beats a minute: C, A minor, F, G, one bar each. Soft pads, a plucked
    # arpeggio and a round bass. Tails that run past the end wrap to the start, so the loop is seamless.
    beat = 0.6
    bar = 4 * beat
    chords = ((48, (60, 64, 67)), (45, (57, 60, 64)), (41, (57, 60, 65)), (43, (55, 59, 62)))
    total = seconds(bar * len(chords))
    out = [0.0] * total

    def add(start, dur, fn):
        # Each note ends with a short ramp: a tail cut at full level would click.
        first, n, ramp = seconds(start), seconds(dur), seconds(0.05)
        for i in range(n):
            out[(first + i) % total] += fn(i / RATE) * min(1.0, (n - i) / ramp)

    for index, (root, triad) in enumerate(chords):
        start = index * bar
        for note in triad:
            f = midi(note)
            add(start, bar + 0.6, lambda t, f=f: 0.055 * min(1.0, t / 0.35) * math.exp(-t / 2.2)
                * (math.sin(2 * math.pi * f * t) + 0.3 * math.sin(2 * math.pi * 2.002 * f * t)))
        fb = midi(root - 12)
        for b in (0, 2):
            add(start + b * beat, 2 * beat, lambda t, f=fb: 0.16 * min(1.0, t / 0.02) * math.exp(-t / 0.5)
                * math.sin(2 * math.pi * f * t))
        pattern = (triad[0] + 12, triad[1] + 12, triad[2] + 12, triad[1] + 12,
                   triad[0] + 24, triad[2] + 12, triad[1] + 12, triad[2] + 12)
        for step, note in enumerate(pattern):
            f = midi(note)
            add(start + step * beat / 2, 0.9, lambda t, f=f: 0.07 * min(1.0, t / 0.004) * math.exp(-t / 0.22)
                * (math.sin(2 * math.pi * f * t) + 0.2 * math.sin(4 * math.pi * f * t)))
    return out


def write(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    gain = min(1.0, 0.89 / peak)  # never clip
    frames = b"".join(struct.pack("<h", int(round(s * gain * 32767))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    print(f"{os.path.normpath(path)}: {len(samples) / RATE:.2f} s")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "Sounds")
    os.makedirs(folder, exist_ok=True)
    for name, make in (("jump", jump), ("breakline", breakline), ("gameover", gameover), ("music", music)):
        write(os.path.join(folder, name + ".wav"), make())


if __name__ == "__main__":
    main()
