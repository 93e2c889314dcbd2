#!/usr/bin/env python3
"""Side-by-side frame cost: plimbo on SDL's software renderer, plimbo on OpenGL, and (where pygame is
installed) a light pygame loop drawing as many sprites over as many pixels, all in one Xvfb server,
in paired rounds, and prints the medians as a table.

    tools/frame_cost/measure.py [--plimbo build/plimbo] [--rounds 5] [--seconds 10]

Every figure is the program's own (its --frame-stats line): CPU of all its threads from the end of
its first drawn frame to its last, so start-up is left out; peak RSS is the kernel's (wait4)."""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
STATS = re.compile(r"frame stats: (\d+) frames in ([\d.]+) s after the first \(([\d.]+) frames/s\), CPU ([\d.]+) ms a "
                   r"frame, (\d+) ms a second; first frame drawn (\d+) ms after start; ([\d.]+) shapes and texts in "
                   r"([\d.]+) draw calls and "
                   r"([\d.]+) Mpx a frame(?:; the built-in player's planning (\d+) ms a second of that)?")


def run(cmd, env):
    """Runs one measured program; returns its figures, or None with the reason on stderr."""
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    _, status, usage = os.wait4(proc.pid, 0)
    err = proc.stderr.read()
    proc.returncode = os.waitstatus_to_exitcode(status)
    found = STATS.findall(err)
    if proc.returncode != 0 or not found:
        print(f"measure: {' '.join(cmd)} failed ({proc.returncode}):\n{err[-2000:]}", file=sys.stderr)
        return None
    f = found[-1]
    # The built-in player plans its taps by simulating ahead; a person playing costs none of that.
    planning = float(f[9]) if f[9] else 0.0
    return {"cpu_frame": float(f[3]), "fps": float(f[2]), "cpu_second": float(f[4]), "play_second": float(f[4]) - planning,
            "first_ms": float(f[5]), "items": float(f[6]), "calls": float(f[7]), "mpx": float(f[8]),
            "rss": usage.ru_maxrss / 1024.0}


def pygame_python():
    for py in ("/usr/bin/python3", sys.executable, shutil.which("python3")):
        if py and subprocess.run([py, "-c", "import pygame"], capture_output=True).returncode == 0:
            return py
    return None


def inner(args):
    base = dict(os.environ, SDL_AUDIODRIVER="dummy", PYGAME_HIDE_SUPPORT_PROMPT="1")
    software = dict(base, SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0")
    frames = str(int(args.seconds * 60) + 1)
    data = tempfile.mkdtemp(prefix="plimbo-measure-")
    plimbo = [args.plimbo, "--autoplay", "--frames", frames, "--frame-stats", "--seed", "1"]
    rows = [
        ("Plimbo, software renderer (SDL_RENDER_DRIVER=software), 540x960, 60 frames/s", plimbo, software),
        ("Plimbo, default renderer (--renderer auto)", plimbo, base),
        ("Plimbo, OpenGL renderer (--renderer gl; here Mesa llvmpipe)", plimbo + ["--renderer", "gl"], base),
    ]
    py = pygame_python()
    if py:
        rows.append(None)  # the peer's rows follow once plimbo's draw figures are known
    else:
        print("measure: pygame is not installed (apt-get install python3-pygame); no peer rows", file=sys.stderr)
    results = {}
    items = mpx = None
    for r in range(args.rounds):
        for i, row in enumerate(rows):
            if row is None:
                continue
            label, cmd, env = row
            if cmd[0] == args.plimbo:
                cmd = cmd + ["--data-dir", os.path.join(data, f"{r}-{i}")]
            got = run(cmd, env)
            if got:
                results.setdefault(label, []).append(got)
        if py and rows[-1] is None:
            first = results.get(rows[0][0])
            if not first:
                break
            # As many sprites as the game draws shapes and texts: its draw calls are more, since
            # it fills a box in several pieces, and the peer's blits each draw one whole sprite.
            items = round(statistics.median(x["items"] for x in first))
            mpx = statistics.median(x["mpx"] for x in first)
            peer = [py, os.path.join(HERE, "peer.py"), "--seconds", str(args.seconds), "--sprites", str(items)]
            rows[-1:] = [
                (f"pygame peer, {items} sprites, 540x960, 60 frames/s", peer + ["--pixels", str(mpx * 1e6)], software),
                (f"pygame peer, {items} sprites, 288x512, 30 frames/s", peer + ["--size", "288x512", "--fps", "30",
                                                                       "--pixels", str(mpx * 1e6 * 288 * 512 / (540 * 960))], software),
            ]
            for i, row in enumerate(rows[-2:], start=len(rows) - 2):
                label, cmd, env = row
                got = run(cmd, env)
                if got:
                    results.setdefault(label, []).append(got)
    shutil.rmtree(data, ignore_errors=True)

    print(f"medians of {args.rounds} paired rounds of {args.seconds:g} s each, one Xvfb server\n")
    print("| | CPU per frame | frames/s | CPU per second of play | the same less the built-in player's planning "
          "| peak RSS | first frame | shapes and texts, draw calls, pixels a frame |")
    print("|---|---|---|---|---|---|---|---|")
    for row in rows:
        if row is None or row[0] not in results:
            continue
        xs = results[row[0]]
        m = {k: statistics.median(x[k] for x in xs) for k in xs[0]}
        print(f"| {row[0]} | {m['cpu_frame']:.2f} ms | {m['fps']:.0f} | {m['cpu_second']:.0f} ms | {m['play_second']:.0f} ms "
              f"| {m['rss']:.0f} MiB | "
              f"{m['first_ms']:.0f} ms | {m['items']:.0f}, {m['calls']:.0f}, {m['mpx']:.2f} Mpx |")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--plimbo", default=os.path.join(HERE, "..", "..", "build", "plimbo"))
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    args = ap.parse_args()
    args.plimbo = os.path.abspath(args.plimbo)
    if not os.access(args.plimbo, os.X_OK):
        sys.exit(f"measure: no program at {args.plimbo} (build first, or pass --plimbo)")
    if args.inner:
        return inner(args)
    if not shutil.which("xvfb-run"):
        sys.exit("measure: xvfb-run is not installed (apt-get install xvfb)")
    # Everything under one X server, so every row sees the same screen.
    cmd = ["xvfb-run", "-a", "-s", "-screen 0 1080x1920x24", sys.executable, os.path.abspath(__file__), "--inner",
           "--plimbo", args.plimbo, "--rounds", str(args.rounds), "--seconds", str(args.seconds)]
    sys.exit(subprocess.run(cmd).returncode)


if __name__ == "__main__":
    main()
