#!/usr/bin/python3
"""The difficulty curve: how high a player of each skill climbs before the first game over.

The planning bot plays the real game headless, its taps made late and uneven like a person's
(a reaction time, and timing noise with the given standard deviation); the courses are the
game's own, drawn by the stage randomizer from each seed. Writes a Markdown table and, with
Debian's python3-matplotlib, a PNG plot.

    tools/difficulty_curve.py build/plimbo [--seeds 12] [--jobs N] [--table FILE] [--plot FILE]
"""
import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import tempfile

# name, reaction time (s), timing noise (s): from the bot itself to a first-time player.
SKILLS = [
    ("bot", 0.0, 0.0),
    ("expert", 0.08, 0.01),
    ("skilled", 0.12, 0.02),
    ("average", 0.18, 0.03),
    ("casual", 0.24, 0.045),
    ("novice", 0.30, 0.06),
]


def run(plimbo, seed, reaction, noise, work):
    data = tempfile.mkdtemp(dir=work)
    # At most 5 minutes of play: the bot at its best would climb for ever.
    cmd = [plimbo, "--headless", "--autoplay", "--dt", "0.02", "--frames", "15000", "--until-game-over",
           "--seed", str(seed), "--lang", "en", "--data-dir", data,
           "--bot-reaction", str(reaction), "--bot-noise", str(noise)]
    out = subprocess.run(cmd, capture_output=True, text=True, check=True)
    return json.loads(out.stdout.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("plimbo")
    parser.add_argument("--seeds", type=int, default=12)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--table", help="write the Markdown table here as well")
    parser.add_argument("--plot", help="write a PNG plot here (needs python3-matplotlib)")
    args = parser.parse_args()

    rows = []
    with tempfile.TemporaryDirectory() as work, concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for name, reaction, noise in SKILLS:
            runs = list(pool.map(lambda s: run(args.plimbo, s, reaction, noise, work), range(1, args.seeds + 1)))
            heights = sorted(r["maxHeight"] for r in runs)
            stages = [r["stage"] for r in runs]
            rows.append({"name": name, "reaction": reaction, "noise": noise, "heights": heights,
                         "median": statistics.median(heights), "mean": statistics.mean(heights),
                         "low": heights[0], "high": heights[-1], "stage": statistics.median(stages),
                         "score": statistics.median(r["score"] for r in runs)})

    lines = ["| skill | reaction (s) | noise (s) | median height | mean | lowest | highest | median stage group | median score |",
             "|---|---|---|---|---|---|---|---|---|"]
    for r in rows:
        lines.append("| %s | %.2f | %.3f | %.1f | %.1f | %.1f | %.1f | %g | %g |" % (
            r["name"], r["reaction"], r["noise"], r["median"], r["mean"], r["low"], r["high"], r["stage"], r["score"]))
    lines.append("")
    lines.append("Height in world units before the first game over, over seeds 1 to %d; the bot's runs stop at 5 minutes of play." % args.seeds)
    table = "\n".join(lines) + "\n"
    sys.stdout.write(table)
    if args.table:
        with open(args.table, "w", encoding="utf-8") as f:
            f.write(table)
    if args.plot:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        fig, ax = plt.subplots(figsize=(9.5, 4.4), dpi=100)
        ax.boxplot([r["heights"] for r in rows], labels=["%s\n%.2f s ± %.0f ms" % (r["name"], r["reaction"], r["noise"] * 1000) for r in rows])
        ax.set_yscale("log")
        ax.set_ylabel("height before the first game over (units, log)")
        ax.set_title("Plimbo: height reached by skill (%d seeds each)" % args.seeds)
        for y in (20, 100, 200):
            ax.axhline(y, color="#bbb", linewidth=0.6, zorder=0)
        fig.tight_layout()
        fig.savefig(args.plot)
    return 0


if __name__ == "__main__":
    sys.exit(main())
