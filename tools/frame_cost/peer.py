#!/usr/bin/env python3
"""A light reference loop for frame-cost comparisons: one window, a background fill and a number of
alpha-blended sprites moving every frame, at a fixed frame rate, drawn with pygame onto the window
surface. It plays nothing; it only spends what drawing that many sprites costs.

Ends with one line on standard error in the same shape as plimbo's --frame-stats line."""
import argparse
import math
import sys
import time

import pygame


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--size", default="540x960", help="window WxH")
    ap.add_argument("--fps", type=int, default=60)
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--sprites", type=int, default=50, help="sprites a frame, the background fill included")
    ap.add_argument("--pixels", type=float, default=1.1e6, help="pixels covered a frame at this size")
    args = ap.parse_args()
    w, h = (int(v) for v in args.size.split("x"))

    started = time.monotonic()
    pygame.display.init()
    screen = pygame.display.set_mode((w, h))
    sprites = max(1, args.sprites - 1)
    side = max(2, int(math.sqrt(max(0.0, args.pixels - w * h) / sprites)))
    # One soft-edged disc and one rounded bar, made once: the usual shape of such a game's art.
    disc = pygame.Surface((side, side), pygame.SRCALPHA)
    pygame.draw.circle(disc, (250, 200, 60, 255), (side // 2, side // 2), side // 2)
    bar = pygame.Surface((side, side), pygame.SRCALPHA)
    pygame.draw.rect(bar, (240, 240, 255, 160), bar.get_rect(), border_radius=side // 4)
    art = [disc.convert_alpha(), bar.convert_alpha()]
    clock = pygame.time.Clock()

    frames = -1
    first = first_cpu = 0.0
    end = None
    while True:
        for event in pygame.event.get():
            if event.type == pygame.QUIT:
                end = 0
        t = frames * 0.016
        screen.fill((76, 132, 204))
        for i in range(sprites):
            x = (i * 97 + t * (40 + i % 7 * 13)) % (w + side) - side
            y = (i * 151 + t * 60) % (h + side) - side
            screen.blit(art[i % 2], (x, y))
        pygame.display.flip()
        clock.tick(args.fps)
        if frames < 0:
            first, first_cpu = time.monotonic(), time.process_time()
        frames += 1
        if end is not None or time.monotonic() - first >= args.seconds:
            break
    seconds = time.monotonic() - first
    cpu = time.process_time() - first_cpu
    n = max(1, frames)
    print(f"frame stats: {frames} frames in {seconds:.2f} s after the first ({frames / seconds:.1f} frames/s), "
          f"CPU {cpu * 1000 / n:.3f} ms a frame, {cpu * 1000 / seconds:.0f} ms a second; "
          f"first frame drawn {(first - started) * 1000:.0f} ms after start; {sprites + 1:.1f} shapes and texts in "
          f"{sprites + 1:.1f} draw calls and "
          f"{(w * h + sprites * side * side) / 1e6:.3f} Mpx a frame", file=sys.stderr)
    pygame.quit()


if __name__ == "__main__":
    main()
