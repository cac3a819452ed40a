#!/usr/bin/env python3
"""Checks painted PNGs against pixels recomputed from the painting rules.

    painter_pixels.py <folder>

The folder holds the PNGs and cases.txt, one case a line (file names relative to the folder):
    keying <canvas.png> <source.png> <key AARRGGBB> <p0> <p1>
        the source keyed by chroma distance and drawn over the 16 px white/D6D6D6 checkerboard
    dashes <canvas.png> <top y> <line width>
        a dashed top border (20 on, 10 off from the left edge) across the whole canvas width
    slices <canvas.png> <source.png> <map, comma-separated> <source colour cuts, comma-separated>
        the source drawn by its slice map over the whole canvas
Pixels are read with ImageMagick ("convert x.png txt:-"). Prints one line per mismatch (at most 20
per case) and a summary; exits 1 when any pixel differs or a case is unknown.
"""

import functools
import math
import re
import subprocess
import sys
from pathlib import Path

TOLERANCE = 3  # channel steps: rounding of premultiplied alphas and of blends


def image_size(path):
    width, height = subprocess.run(
        ["identify", "-format", "%w %h", str(path)], check=True, capture_output=True, text=True
    ).stdout.split()
    return int(width), int(height)


@functools.lru_cache(maxsize=None)
def read_pixels(path, rows=None):
    """{(x, y): (r, g, b, a)} in 0..255, and the size. With rows (a tuple of y), only those rows
    are read: a large picture's full listing takes seconds."""
    command = ["convert", str(path)]
    if rows is not None:
        full_width, full_height = image_size(path)
        for y in rows:
            command += ["(", "-clone", "0", "-crop", f"{full_width}x1+0+{y}", "+repage", ")"]
        command += ["-delete", "0", "-append"]
    text = subprocess.run(command + ["txt:-"], check=True, capture_output=True, text=True).stdout
    lines = text.splitlines()
    header = re.match(r"# ImageMagick pixel enumeration: (\d+),(\d+),(\d+),(\w+)", lines[0])
    width, height, maximum, space = int(header[1]), int(header[2]), int(header[3]), header[4]
    if rows is not None:
        width, height = full_width, full_height
    pixels = {}
    for line in lines[1:]:
        match = re.match(r"(\d+),(\d+): \(([^)]*)\)", line)
        if not match:
            continue
        values = [round(float(v.rstrip("%")) * 255 / maximum) for v in match[3].split(",")]
        if space.startswith("gray"):
            values = [values[0]] * 3 + values[1:]
        if len(values) == 3:
            values.append(255)
        y = int(match[2]) if rows is None else rows[int(match[2])]
        pixels[(int(match[1]), y)] = tuple(values)
    return pixels, width, height


def chroma(r, g, b):
    """Cb and Cr as bytes (rounded half to even, as Python's round does) divided by 255."""
    r, g, b = r / 255, g / 255, b / 255
    cb = round((-0.1687 * r - 0.3313 * g + 0.5 * b + 0.5) * 255) / 255
    cr = round((0.5 * r - 0.4187 * g - 0.0813 * b + 0.5) * 255) / 255
    return cb, cr


def keyed_alpha(colour, key, p0, p1):
    key_cb, key_cr = chroma(*key)
    cb, cr = chroma(*colour)
    d = math.hypot(key_cb - cb, key_cr - cr)
    if d < p0:
        return 0.0
    if d < p1:
        return (d - p0) / (p1 - p0)
    return 1.0


def check_keying(folder, canvas, source, key, p0, p1):
    painted, width, height = read_pixels(folder / canvas)
    picture, _, _ = read_pixels(folder / source)
    key = int(key, 16)
    key_rgb = ((key >> 16) & 255, (key >> 8) & 255, key & 255)
    p0, p1 = float(p0), float(p1)
    expected = {}
    for (x, y), (r, g, b, _) in picture.items():
        if x >= width or y >= height:
            continue
        alpha = keyed_alpha((r, g, b), key_rgb, p0, p1)
        check = 255 if (x // 16 + y // 16) % 2 == 0 else 0xD6
        expected[(x, y)] = tuple(round(c * alpha + check * (1 - alpha)) for c in (r, g, b)) + (255,)
    return compare(painted, expected)


def check_dashes(folder, canvas, top, line_width):
    painted, width, height = read_pixels(folder / canvas)
    top, line_width = int(top), int(line_width)
    first_row = top - line_width // 2
    expected = {}
    for x in range(width):
        phase = x % 30
        if phase in (0, 19, 20, 29) or x == width - 1:
            continue  # next to a dash end: antialiased
        for y in range(height):
            inside = first_row <= y < first_row + line_width
            alpha = 255 if inside and phase < 20 else 0
            expected[(x, y)] = (None, None, None, alpha)
    return compare(painted, expected)


def layout_cells(cuts, picture_width, picture_height, width, height):
    """The 25 (source, destination) rectangle pairs of a slice map, as (x, y, w, h)."""
    values = (cuts + [0] * 8)[:8]
    column_edges = [0] + values[0:4] + [picture_width]
    row_edges = [0] + values[4:8] + [picture_height]
    source_widths = [column_edges[i + 1] - column_edges[i] for i in range(5)]
    source_heights = [row_edges[i + 1] - row_edges[i] for i in range(5)]
    w0, w2, w4 = source_widths[0], source_widths[2], source_widths[4]
    h0, h2, h4 = source_heights[0], source_heights[2], source_heights[4]
    s1 = math.trunc(width * 0.5 - w0 - w2 * 0.5)
    s3 = width - w0 - w2 - w4 - s1
    stretch = height - h0 - h2 - h4
    t1 = math.trunc(stretch * 0.5)
    t3 = stretch - t1
    column_starts = [0, w0, w0 + s1, w0 + s1 + w2, width - w4]
    column_widths = [w0, s1, w2, s3, w4]
    row_starts = [0, h0, h0 + t1, h0 + t1 + h2, height - h4]
    row_heights = [h0, t1, h2, t3, h4]
    cells = []
    for row in range(5):
        for column in range(5):
            source = (column_edges[column], row_edges[row], source_widths[column], source_heights[row])
            target = (column_starts[column], row_starts[row], column_widths[column], row_heights[row])
            cells.append((source, target))
    return cells


def check_slices(folder, canvas, source, cuts, colour_cuts):
    width, height = image_size(folder / canvas)
    picture_width, picture_height = image_size(folder / source)
    cuts = [int(v) for v in cuts.split(",")]
    colour_cuts = [int(v) for v in colour_cuts.split(",")]
    samples = []  # (canvas point, picture point)
    for (sx, sy, sw, sh), (dx, dy, dw, dh) in layout_cells(cuts, picture_width, picture_height, width, height):
        if sw <= 0 or sh <= 0 or dw <= 0 or dh <= 0:
            continue
        for fy in (1 / 6, 1 / 2, 5 / 6):
            for fx in (1 / 6, 1 / 2, 5 / 6):
                x, y = dx + int(fx * dw), dy + int(fy * dh)
                source_x = sx + (x + 0.5 - dx) * sw / dw
                source_y = sy + (y + 0.5 - dy) * sh / dh
                # Away from the picture's colour edges, where resampling blends neighbours.
                if any(abs(source_x - cut) < 3 for cut in colour_cuts) or any(
                    abs(source_y - cut) < 3 for cut in colour_cuts
                ):
                    continue
                samples.append(((x, y), (int(source_x), int(source_y))))
    painted, _, _ = read_pixels(folder / canvas, tuple(sorted({p[1] for p, _ in samples})))
    picture, _, _ = read_pixels(folder / source, tuple(sorted({q[1] for _, q in samples})))
    return compare(painted, {point: picture[source_point] for point, source_point in samples})


def compare(painted, expected):
    """Mismatch lines; None in an expected channel means any value."""
    mismatches = []
    for point, want in sorted(expected.items()):
        got = painted.get(point)
        if got is None or any(w is not None and abs(g - w) > TOLERANCE for g, w in zip(got, want)):
            mismatches.append(f"{point}: painted {got}, the rules give {want}")
    return len(expected), mismatches


CHECKS = {"keying": check_keying, "dashes": check_dashes, "slices": check_slices}


def main():
    folder = Path(sys.argv[1])
    failed = False
    cases = checked = 0
    for line in (folder / "cases.txt").read_text().splitlines():
        if not line.strip():
            continue
        kind, *arguments = line.split()
        if kind not in CHECKS:
            print(f"{line}: unknown case")
            failed = True
            continue
        count, mismatches = CHECKS[kind](folder, *arguments)
        cases += 1
        checked += count
        if count == 0:
            print(f"{line}: no pixel to check")
            failed = True
        for mismatch in mismatches[:20]:
            print(f"{line}: {mismatch}")
        failed = failed or bool(mismatches)
    print(f"checked {checked} pixels in {cases} cases")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
