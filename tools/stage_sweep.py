#!/usr/bin/env python3
"""Every ordered pair of authored stages, climbed by the planning bot.

For each pair (A, B) the course starts with A then B (group 1 then group 2) and the bot climbs
from the start until it is above B (height 40) or dies. A pair the bot cannot pass is named with
its seed and height. Prints a summary and writes the failures, if any, one per line.

    tools/stage_sweep.py build/plimbo [--assets assets] [--seed 1] [--jobs N] [--out FILE] [--only A,B]

With --only, just the pairs that have one of the named stages in them: after a change to a few
stages, the pairs of the others are as they were.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time


def climb(plimbo, assets, seed, pair, workdir):
    data = tempfile.mkdtemp(dir=workdir)
    # One physics step per frame, so that the bot decides before every step; 30 s is more than
    # twice what two groups take.
    cmd = [plimbo, "--headless", "--autoplay", "--dt", "0.02", "--frames", "1500", "--until-game-over",
           "--seed", str(seed), "--lang", "en", "--assets", assets, "--data-dir", data,
           "--course", ",".join(pair)]
    out = subprocess.run(cmd, capture_output=True, text=True, check=False)
    try:
        summary = json.loads(out.stdout.strip().splitlines()[-1])
    except (IndexError, json.JSONDecodeError):
        return pair, None, "no summary (exit %d): %s" % (out.returncode, out.stderr.strip()[-200:])
    return pair, summary, None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("plimbo")
    parser.add_argument("--assets", default=str(pathlib.Path(__file__).resolve().parent.parent / "assets"))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--out", help="write the failures here")
    parser.add_argument("--only", help="only pairs with one of these stages (names without .json, comma-separated)")
    args = parser.parse_args()

    stages = sorted(p.stem for p in pathlib.Path(args.assets, "Stages", "Main").glob("*.json"))
    pairs = [(a, b) for a in stages for b in stages]
    if args.only:
        named = set(args.only.split(","))
        unknown = sorted(named - set(stages))
        if unknown:
            parser.error("no such stage: " + ", ".join(unknown))
        pairs = [p for p in pairs if p[0] in named or p[1] in named]
    started = time.time()
    failures = []
    heights = []
    with tempfile.TemporaryDirectory() as work, concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for pair, summary, error in pool.map(lambda p: climb(args.plimbo, args.assets, args.seed, p, work), pairs):
            if error:
                failures.append("%s -> %s: %s" % (pair[0], pair[1], error))
                continue
            heights.append(summary["maxHeight"])
            if summary["gameOvers"] > 0 or summary["maxHeight"] < 40:
                how = "died" if summary["gameOvers"] > 0 else "stalled"
                failures.append("%s -> %s: %s at height %.2f (seed %d)" % (pair[0], pair[1], how, summary["maxHeight"], args.seed))
    elapsed = time.time() - started
    print("stages: %d, ordered pairs: %d, passed: %d, failed: %d, seed %d, %.0f s with %d jobs"
          % (len(stages), len(pairs), len(pairs) - len(failures), len(failures), args.seed, elapsed, args.jobs))
    for line in failures:
        print("FAIL: " + line)
    if args.out:
        pathlib.Path(args.out).write_text("".join(line + "\n" for line in failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
