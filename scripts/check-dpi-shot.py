#!/usr/bin/env python3
"""Checks a screenshot of the main window taken at a display's dpi (scripts/dpi-screenshots.sh).

  check-dpi-shot.py SHOT.png DPI BACKGROUND.bmp

- The window is its design's size at that dpi: 3765 twips square.
- The background picture fills it: outside the labels the shot is the picture scaled to the
  window (mean difference per channel), and no column on the right is a flat band of the
  window's back colour.
- The "-" and "X" labels read: their dark ink is there, and nearly all of it has light pixels
  beside it (a dark glyph on the dark night sky does not).
Prints what it measured; exits 1 on a failure.
"""
import subprocess
import sys

TWIPS_PER_INCH = 1440
WINDOW_TWIPS = 3765
BACK_COLOUR = (0, 0, 192)
# Label2 ("-") and Label3 ("X") of the main window, left, top, width, height in twips
# (forms/designs.cpp), and Label1 ("Options"), which has its own back colour.
LABELS = {"-": (3000, -105, 255, 375), "X": (3360, 0, 375, 255)}
OPTIONS = (120, 3360, 3495, 375)
MAX_MEAN_DIFFERENCE = 8.0  # per channel, 0-255: scaling filters differ, a shifted picture does not
MIN_INK_NEAR_LIGHT = 0.9


def pixels(path, size=None):
    """(width, height, rows of (r, g, b)) of an image, read through ImageMagick."""
    command = ["convert", path]
    if size:
        command += ["-filter", "Triangle", "-resize", f"{size[0]}x{size[1]}!"]
    command += ["-depth", "8", "ppm:-"]
    data = subprocess.run(command, check=True, capture_output=True).stdout
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    at += 1
    width, height = int(fields[1]), int(fields[2])
    raw = data[at:at + width * height * 3]
    rows = [[tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]
    return width, height, rows


def to_pixels(twips, dpi):
    # MulDiv's rounding, as the toolkit places its windows.
    return (twips * dpi + TWIPS_PER_INCH // 2) // TWIPS_PER_INCH if twips >= 0 else \
        -((-twips * dpi + TWIPS_PER_INCH // 2) // TWIPS_PER_INCH)


def rect(design, dpi):
    left, top, width, height = (to_pixels(v, dpi) for v in design)
    return left, top, left + width, top + height


def luma(p):
    return (299 * p[0] + 587 * p[1] + 114 * p[2]) // 1000


def main():
    shot_path, dpi, background = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    width, height, shot = pixels(shot_path)
    failures = []
    expected = to_pixels(WINDOW_TWIPS, dpi)
    print(f"{shot_path}: {dpi} dpi, window {width}x{height} (design: {expected}x{expected})")
    if (width, height) != (expected, expected):
        failures.append("the window is not its design's size")
        width, height = min(width, expected), min(height, expected)

    margin = max(2, dpi // 32)  # labels' halos
    covered = [rect(design, dpi) for design in LABELS.values()] + [rect(OPTIONS, dpi)]

    def under_label(x, y):
        return any(l - margin <= x < r + margin and t - margin <= y < b + margin
                   for l, t, r, b in covered)

    _, _, picture = pixels(background, (expected, expected))
    total, count = 0, 0
    for y in range(height):
        for x in range(width):
            if under_label(x, y):
                continue
            total += sum(abs(a - b) for a, b in zip(shot[y][x], picture[y][x]))
            count += 3
    mean = total / max(count, 1)
    print(f"  picture scaled to the window: mean difference {mean:.2f} per channel "
          f"(at most {MAX_MEAN_DIFFERENCE})")
    if mean > MAX_MEAN_DIFFERENCE:
        failures.append("the window does not show the picture scaled to it")

    # The widest band of flat back colour down the right side (the upper half, above Options).
    band = 0
    for x in range(width - 1, -1, -1):
        column = [shot[y][x] for y in range(height // 2) if not under_label(x, y)]
        if column and all(max(abs(a - b) for a, b in zip(p, BACK_COLOUR)) <= 2 for p in column):
            band += 1
        else:
            break
    print(f"  flat back-colour band on the right: {band} px")
    if band > 0:
        failures.append("a flat band of back colour on the right")

    reach = max(1, dpi // 72) + 2
    for caption, design in LABELS.items():
        left, top, right, bottom = rect(design, dpi)
        left, top = max(left, 0), max(top, 0)
        right, bottom = min(right, width), min(bottom, height)
        ink = [(x, y) for y in range(top, bottom) for x in range(left, right)
               if max(shot[y][x]) < 32]
        near_light = sum(
            1 for x, y in ink
            if any(luma(shot[v][u]) >= 150
                   for v in range(max(y - reach, 0), min(y + reach + 1, height))
                   for u in range(max(x - reach, 0), min(x + reach + 1, width))))
        share = near_light / len(ink) if ink else 0.0
        print(f'  label "{caption}": {len(ink)} ink pixels, {share:.0%} of them beside light ones '
              f"(at least {MIN_INK_NEAR_LIGHT:.0%})")
        minimum = 6 * dpi * dpi // (96 * 96)
        if len(ink) < minimum:
            failures.append(f'label "{caption}": under {minimum} ink pixels')
        elif share < MIN_INK_NEAR_LIGHT:
            failures.append(f'label "{caption}": dark on dark')

    for failure in failures:
        print(f"  FAILED: {failure}")
    if not failures:
        print("  ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
