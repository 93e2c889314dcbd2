#!/usr/bin/env python3
"""Mutants of the shipped stage data, and the report on how the game and the checker took them.

  mutation_probe.py generate ASSETS WORK COUNT SEED   writes WORK/mutants/NNNNN.{bin,meta}
  mutation_probe.py report WORK                        reads WORK/results/*.result, prints figures

Used by tools/mutation_probe.sh, which runs each mutant; see there.
"""
import json
import os
import random
import sys

# What the course is built from: the files the stage checker judges.
DATA_FILES = ["Data/AllStageData.json", "Data/GimmickList.json", "Data/LevelPercentageData.json"]

# Numbers that have broken things before, or sit on an edge: beyond float, beyond double, negative,
# zero, denormal, beyond int.
EXTREME_NUMBERS = ["1e20", "1e300", "-1e300", "1e400", "-1", "0", "-0", "1e-300", "3e38", "-3e38", "3.5e38",
                   "2147483648", "-2147483649", "9223372036854775808", "18446744073709551616", "0.5", "360", "361",
                   "1e9"]
# The same as texts (parameter lists carry their numbers as strings), and texts that are nearly numbers.
EXTREME_TEXTS = EXTREME_NUMBERS + ["nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e999", "0x10", " 1", "1 ", "1,5",
                                   "", "1.2.3", "+1", "--1", "1e", ".", "True", "true", "FALSE", "\u0661", "1\u00a0",
                                   "99999999999999999999999999999"]
TYPE_SWAPS = [[], {}, "x", "", True, False, None, 5, -1, 1e300, [1, 2, 3], {"a": 1}, [[]]]


def numbers_in(text):
    """Spans of JSON number tokens in text (outside strings)."""
    spans, i, in_string = [], 0, False
    while i < len(text):
        c = text[i]
        if in_string:
            if c == "\\":
                i += 2
                continue
            if c == '"':
                in_string = False
        elif c == '"':
            in_string = True
        elif c in "-0123456789":
            j = i + 1
            while j < len(text) and text[j] in "0123456789.eE+-":
                j += 1
            spans.append((i, j))
            i = j
            continue
        i += 1
    return spans


def places(node, path=()):
    """Every (container, key) in a JSON tree, with its path."""
    if isinstance(node, dict):
        for k in list(node):
            yield node, k, path + (k,)
            yield from places(node[k], path + (k,))
    elif isinstance(node, list):
        for i in range(len(node)):
            yield node, i, path + (i,)
            yield from places(node[i], path + (i,))


def mutate(rng, raw):
    """One mutation of raw bytes: (kind, new bytes)."""
    text = raw.decode("utf-8", "replace")
    try:
        tree = json.loads(text)
    except ValueError:
        tree = None
    kinds = ["flip", "truncate", "number", "text", "type", "duplicate", "drop_key", "empty"]
    weights = [14, 8, 20, 18, 16, 10, 8, 1]
    kind = rng.choices(kinds, weights)[0]
    if tree is None and kind not in ("flip", "truncate", "number", "empty"):
        kind = "flip"
    if kind == "flip":
        data = bytearray(raw)
        for _ in range(rng.randint(1, 4)):
            if data:
                data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
        return kind, bytes(data)
    if kind == "truncate":
        return kind, raw[: rng.randrange(max(1, len(raw)))]
    if kind == "empty":
        return kind, b""
    if kind == "number":
        spans = numbers_in(text)
        if not spans:
            return mutate(rng, raw)
        a, b = rng.choice(spans)
        return kind, (text[:a] + rng.choice(EXTREME_NUMBERS) + text[b:]).encode()
    if kind == "text":
        strings = [(c, k) for c, k, _ in places(tree) if isinstance(c[k], str)]
        if not strings:
            return mutate(rng, raw)
        c, k = rng.choice(strings)
        c[k] = rng.choice(EXTREME_TEXTS)
        return kind, json.dumps(tree, ensure_ascii=False).encode()
    if kind == "type":
        spots = list(places(tree))
        if not spots:
            return mutate(rng, raw)
        c, k, _ = rng.choice(spots)
        c[k] = rng.choice(TYPE_SWAPS)
        return kind, json.dumps(tree).encode()
    if kind == "duplicate":
        arrays = [c[k] for c, k, _ in places(tree) if isinstance(c[k], list) and c[k]]
        if not arrays:
            return mutate(rng, raw)
        array = rng.choice(arrays)
        times = rng.choice([2, 3, 50, 201, 1000, 40000])
        array.extend([array[rng.randrange(len(array))]] * (times - 1))
        return kind, json.dumps(tree).encode()
    spots = [(c, k) for c, k, _ in places(tree) if isinstance(c, dict)]
    if not spots:
        return mutate(rng, raw)
    c, k = rng.choice(spots)
    del c[k]
    return "drop_key", json.dumps(tree).encode()


def generate(assets, work, count, seed):
    rng = random.Random(seed)
    stages = sorted("Stages/Main/" + n for n in os.listdir(os.path.join(assets, "Stages/Main")) if n.endswith(".json"))
    out = os.path.join(work, "mutants")
    os.makedirs(out, exist_ok=True)
    for n in range(count):
        # Most of what can go wrong is in the stages, but every data file gets its share.
        target = rng.choice(DATA_FILES) if rng.random() < 0.3 else rng.choice(stages)
        with open(os.path.join(assets, target), "rb") as f:
            raw = f.read()
        kind, data = mutate(rng, raw)
        name = os.path.join(out, "%05d" % n)
        with open(name + ".bin", "wb") as f:
            f.write(data)
        with open(name + ".meta", "w") as f:
            f.write("%s %s %d\n" % (target, kind, len(data)))


def report(work):
    results = os.path.join(work, "results")
    rows = []
    for name in sorted(os.listdir(results)):
        with open(os.path.join(results, name)) as f:
            fields = dict(part.split("=", 1) for part in f.read().split())
        rows.append(fields)
    total = len(rows)
    count = lambda key, value="1": sum(1 for r in rows if r.get(key) == value)
    kinds = {}
    for r in rows:
        kinds[r["kind"]] = kinds.get(r["kind"], 0) + 1
    print("mutants run: %d (%s)" % (total, ", ".join("%s %d" % kv for kv in sorted(kinds.items()))))
    print("refused by the checker: %d; the game logged an error for: %d" % (count("checker", "faults"), count("game", "error")))
    problems = [("game crashed", "game_crash"), ("game hung", "game_hang"), ("game sanitizer report", "game_sanitizer"),
                ("checker crashed", "checker_crash"), ("checker hung", "checker_hang"),
                ("checker sanitizer report", "checker_sanitizer"), ("verdicts disagree", "disagree")]
    bad = 0
    for label, key in problems:
        n = count(key)
        bad += n
        print("%s: %d" % (label, n))
    slow = sorted(rows, key=lambda r: -float(r.get("game_seconds", 0)))[:3]
    print("slowest game runs: " + ", ".join("%s %ss (%s %s)" % (r["id"], r["game_seconds"], r["file"], r["kind"]) for r in slow))
    for r in rows:
        if any(r.get(key) == "1" for _, key in problems):
            print("  %s: %s %s: %s" % (r["id"], r["file"], r["kind"], " ".join(k for _, k in problems if r.get(k) == "1")))
    return 1 if bad else 0


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "generate":
        generate(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    elif len(sys.argv) == 3 and sys.argv[1] == "report":
        sys.exit(report(sys.argv[2]))
    else:
        sys.exit(__doc__)
