#!/usr/bin/env python3
"""Checks widget snapshots against pixels recomputed from the widgets' drawing rules.

    widget_pixels.py <folder>

The folder holds the PNGs (each painted over opaque black) and cases.txt, one case a line:
    meter <png> <horizontal 1|0> <level> <colour AARRGGBB> <ranges min,max,AARRGGBB;... or ->
        a level meter freshly painted: slices of the ranges (or the bar in the colour), and the
        peak line at the level, brightened, at full alpha; nothing at all for a level <= 0
    clock <png> <barCount parameter> <segment colour>
        the segments of a clock without hand at value 0, sampled along the ring's middle
    circles <png> <overlap|stack> <hole> <start angle> <tolerance> <track> <merged> <values,...> <n:colour,...>
        concentric circles: the track ring and the arcs of the values that have a colour
    table <png> <header height> <row height> <rows> <selected row>
        each row's background right of the columns: black when selected, white otherwise
    canvas <png> <items: command|a,b,c,d|AARRGGBB;... or ->
        the items drawn on black (rectangles, and one-pixel lines away from their ends); with -
        nothing painted at all (the black the snapshot starts from)
    shadow <png> <inset> <corner radius> <colour>
        a blurred shadow around a rounded rectangle inset by that much: full colour well inside,
        half strength where the middle row and the diagonal cross the outline
    debugblock <png> <fill AARRGGBB or -> <middle text width> <id width>
        a debug block: the fill (with -, whatever colour covers most of it) and over it, in its
        contrasting black or white, a centred line of the given width and the id in each corner
Pixels are read with ImageMagick ("convert x.png txt:-"). Prints one line per mismatch (at most 20
per case) and a summary; exits 1 when any pixel differs or a case is unknown.
"""

import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from painter_pixels import TOLERANCE, read_pixels  # noqa: E402

BLACK = (0, 0, 0, 255)
MAX_BAR_COUNT = 128


def argb(text):
    value = int(text, 16)
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255, (value >> 24) & 255)


def over_black(colour, alpha=1.0):
    r, g, b, a = colour
    k = a / 255 * alpha
    return (round(r * k), round(g * k), round(b * k), 255)


def brighter(colour, amount):
    k = 1.0 / (1.0 + amount)
    r, g, b, a = colour
    return (int(255 - k * (255 - r)), int(255 - k * (255 - g)), int(255 - k * (255 - b)), a)


def near(a, b):
    return all(abs(x - y) <= TOLERANCE for x, y in zip(a, b))


def report(name, mismatches, checked):
    for line in mismatches[:20]:
        print(f"{name}: {line}")
    return len(mismatches), checked


def sorted_ranges(ranges):
    """Each range goes before the first whose min is not below its max."""
    ordered = []
    for r in ranges:
        index = len(ordered)
        for i, other in enumerate(ordered):
            if not other[0] < r[1]:
                index = i
                break
        ordered.insert(index, r)
    return ordered


def check_meter(folder, name, horizontal, level, colour, ranges_text):
    pixels, width, height = read_pixels(folder / name)
    horizontal, level, colour = horizontal == "1", float(level), argb(colour)
    ranges = []
    if ranges_text != "-":
        for entry in ranges_text.split(";"):
            low, high, c = entry.split(",")
            ranges.append((float(low), float(high), argb(c)))
    ranges = sorted_ranges(ranges)
    length = width if horizontal else height
    expected = [BLACK] * length  # along the meter from its start
    if level > 0:
        if not ranges:
            for i in range(round(level * length)):
                expected[i] = over_black(colour)
        else:
            remaining, start = level, 0.0
            for low, high, c in ranges:
                if low > level:
                    continue
                part = min(high - low, remaining)
                first = round(start * length)
                for i in range(first, min(length, first + round(part * length))):
                    expected[i] = over_black(c)
                remaining -= part
                start += high - low
        peak_colour = colour
        if ranges:
            peak_colour = next((c for low, high, c in ranges if low <= level < high), (0, 0, 0, 0))
        expected[min(round(level * length), length - 1)] = over_black(brighter(peak_colour, 0.7)[:3] + (255,))
    mismatches = []
    for y in range(height):
        for x in range(width):
            along = x if horizontal else height - 1 - y
            if not near(pixels[(x, y)], expected[along]):
                mismatches.append(f"({x}, {y}) is {pixels[(x, y)]}, expected {expected[along]}")
    return report(name, mismatches, width * height)


def in_arc(angle, start, end):
    """Whether the clockwise angle (0 at twelve o'clock) lies on the arc from start to end, and
    how far it is from the arc's ends (radians)."""
    low, high = min(start, end), max(start, end)
    if high - low >= 2 * math.pi:
        return True, math.inf
    for turn in (-1, 0, 1):
        a = angle + turn * 2 * math.pi
        if low <= a <= high:
            return True, min(a - low, high - a)
    distance = min(abs(((angle - e) + math.pi) % (2 * math.pi) - math.pi) for e in (low, high))
    return False, distance


def check_clock(folder, name, count, colour):
    pixels, width, height = read_pixels(folder / name)
    count, colour = min(int(count), MAX_BAR_COUNT), argb(colour)
    m = min(width, height)
    x0, y0 = int(width / 2 - m / 2), int(height / 2 - m / 2)
    cx, cy, radius = x0 + m / 2, y0 + m / 2, 0.9 * m / 2
    seg = 2 * math.pi / count if count > 0 else 0
    mismatches, checked = [], 0
    for step in range(720):
        angle = step * 2 * math.pi / 720
        x, y = int(cx + radius * math.sin(angle)), int(cy - radius * math.cos(angle))
        a = math.atan2((x + 0.5) - cx, cy - (y + 0.5)) % (2 * math.pi)
        # How deep inside the union of the segments, or how far outside it.
        depth, gap = 0.0, math.inf
        for i in range(count):
            inside, distance = in_arc(a, i * seg + 0.05, (i + 1) * seg - 0.1)
            if inside:
                depth = max(depth, distance)
            else:
                gap = min(gap, distance)
        covered = depth > 0
        if (depth if covered else gap) * radius < 1.5:
            continue  # an anti-aliased edge
        checked += 1
        want = over_black(colour) if covered else BLACK
        if not near(pixels[(x, y)], want):
            mismatches.append(f"angle {a:.3f} ({x}, {y}) is {pixels[(x, y)]}, expected {want}")
    return report(name, mismatches, checked)


def arc_covers(px, py, area, hole, start, end):
    """inside, or None near an edge (anti-aliased)."""
    x, y, w, h = area
    if w <= 0:
        return False
    cx, cy, outer = x + w / 2, y + h / 2, w / 2
    r = math.hypot(px - cx, py - cy)
    inner = outer * hole
    if abs(r - outer) < 1.5 or (hole > 0 and abs(r - inner) < 1.5):
        return None
    if r > outer or r < inner:
        return False
    angle = math.atan2(px - cx, cy - py) % (2 * math.pi)
    inside, distance = in_arc(angle, start, end)
    if r < 2 or distance * r < 1.5:
        return None
    return inside


def check_circles(folder, name, mode, hole, start, tolerance, track, merged, values_text, colours_text):
    pixels, width, height = read_pixels(folder / name)
    hole, start, tolerance = float(hole), float(start), float(tolerance)
    track, merged = argb(track), argb(merged)
    colours = {int(k): argb(c) for k, c in (e.split(":") for e in colours_text.split(",") if e)}
    values = [(float(v), colours[i + 1]) for i, v in enumerate(values_text.split(",")) if v and i + 1 in colours]
    positive = [v for v, _ in values if v >= 0]
    merge = len(positive) >= 2 and max(positive) - min(positive) <= tolerance
    whole = (0, 0, width, height)
    arcs = []  # (area, hole, proportion, colour), in drawing order
    if not values:
        arcs.append((whole, hole, 1.0, track))
    elif mode == "overlap":
        values.sort(key=lambda e: -e[0])
        arcs.append((whole, hole, 1.0, track))
        if merge:
            arcs.append((whole, hole, values[0][0], merged))
        else:
            arcs += [(whole, hole, v, c) for v, c in values]
    else:
        t = int(width - hole * width) // len(values)
        e = (t // 2) * 2
        area = list(whole)
        for v, c in values:
            if v == -1:
                continue
            ring_hole = 1 - e / area[2] if area[2] > 0 else 0
            arcs.append((tuple(area), ring_hole, 1.0, track))
            arcs.append((tuple(area), ring_hole, v, merged if merge else c))
            area = [area[0] + t // 2, area[1] + t // 2, max(0, area[2] - e), max(0, area[3] - e)]
    mismatches, checked = [], 0
    for y in range(height):
        for x in range(width):
            want, unsure = BLACK, False
            for area, ring_hole, proportion, colour in arcs:
                inside = arc_covers(x + 0.5, y + 0.5, area, ring_hole, start, proportion * 2 * math.pi)
                if inside is None:
                    unsure = True
                elif inside:
                    want, unsure = over_black(colour), False
            if unsure:
                continue
            checked += 1
            if not near(pixels[(x, y)], want):
                mismatches.append(f"({x}, {y}) is {pixels[(x, y)]}, expected {want}")
    return report(name, mismatches, checked)


def check_table(folder, name, header, row_height, rows, selected):
    pixels, width, _ = read_pixels(folder / name)
    header, row_height, rows, selected = int(header), int(row_height), int(rows), int(selected)
    mismatches = []
    for row in range(rows):
        y = header + row * row_height + row_height // 2
        want = BLACK if row == selected else (255, 255, 255, 255)
        for x in (width - 30, width - 20):
            if not near(pixels[(x, y)], want):
                mismatches.append(f"row {row} ({x}, {y}) is {pixels[(x, y)]}, expected {want}")
    return report(name, mismatches, rows * 2)


def check_canvas(folder, name, items_text):
    pixels, width, height = read_pixels(folder / name)
    expected = {(x, y): BLACK for y in range(height) for x in range(width)}
    on_line = {}  # pixels a one-pixel line runs through the centre of: mostly the line's colour
    for item in [] if items_text == "-" else items_text.split(";"):
        command, bounds, colour = item.split("|")
        a, b, c, d = (int(v) for v in bounds.split(","))
        colour = over_black(argb(colour))
        if command == "fillRect":
            for y in range(max(0, b), min(height, b + d)):
                for x in range(max(0, a), min(width, a + c)):
                    expected[(x, y)] = colour
                    on_line.pop((x, y), None)
        elif command == "drawLine":
            length = math.hypot(c - a, d - b)
            for y in range(height):
                for x in range(width):
                    px, py = x + 0.5, y + 0.5
                    t = ((px - a) * (c - a) + (py - b) * (d - b)) / (length * length)
                    distance = abs((c - a) * (b - py) - (a - px) * (d - b)) / length
                    if distance < 1.6 and -0.1 < t < 1.1:
                        expected.pop((x, y), None)  # anti-aliased
                        if distance < 0.3 and 0.05 < t < 0.95:
                            on_line[(x, y)] = colour
    mismatches, checked = [], 0
    for (x, y), want in expected.items():
        checked += 1
        if not near(pixels[(x, y)], want):
            mismatches.append(f"({x}, {y}) is {pixels[(x, y)]}, expected {want}")
    for (x, y), want in on_line.items():
        checked += 1
        got = pixels[(x, y)]
        if any((w > 128 and g < 0.75 * w) or (w < 128 and g > 48) for g, w in zip(got[:3], want[:3])):
            mismatches.append(f"({x}, {y}) is {got}, expected mostly {want}")
    return report(name, mismatches, checked)


def check_shadow(folder, name, inset, radius, colour):
    pixels, width, height = read_pixels(folder / name)
    inset, radius, full = int(inset), float(radius), over_black(argb(colour))
    strength = lambda p: p[0] + p[1] + p[2]  # noqa: E731
    half = strength(full) / 2
    mismatches, checked = [], 0

    def crossing(points):
        """Where the strength first reaches half along the points (linear between pixels)."""
        previous = None
        for position, (x, y) in points:
            s = strength(pixels[(x, y)])
            if s >= half:
                if previous is None:
                    return position
                p0, s0 = previous
                return p0 + (half - s0) / (s - s0) * (position - p0) if s != s0 else position
            previous = (position, s)
        return None

    # The blur is centred on the outline: the middle row crosses half strength at the inset, the
    # diagonal where the rounded corner's arc meets it.
    middle = height // 2
    row = crossing([(x + 0.5, (x, middle)) for x in range(width // 2)])
    corner = inset + radius - radius / math.sqrt(2)
    diagonal = crossing([(k + 0.5, (k, k)) for k in range(min(width, height) // 2)])
    print(f"{name}: half strength at {row} on the middle row, {diagonal} on the diagonal")
    checks = [("middle row", row, inset)] + ([("diagonal", diagonal, corner)] if radius > 0 else [])
    for what, found, want in checks:
        checked += 1
        if found is None or abs(found - want) > 1.5:
            mismatches.append(f"the {what} reaches half strength at {found}, expected {want:.2f}")
    for x, y in ((width // 2, height // 2), (inset + 12, middle), (width // 2, inset + 12)):
        checked += 1
        if not near(pixels[(x, y)], full):
            mismatches.append(f"({x}, {y}) is {pixels[(x, y)]}, expected {full}")
    return report(name, mismatches, checked)


def contrasting(colour):
    """Black over a colour perceived as bright, else white (the framework's contrasting(1.0))."""
    r, g, b, _ = (c / 255 for c in colour)
    brightness = math.sqrt(0.241 * r * r + 0.691 * g * g + 0.068 * b * b)
    return (0, 0, 0, 255) if brightness >= 0.5 else (255, 255, 255, 255)


def ink_runs(values):
    """The runs of consecutive true entries, as (first, last) index pairs."""
    runs, start = [], None
    for i, value in enumerate(list(values) + [False]):
        if value and start is None:
            start = i
        elif not value and start is not None:
            runs.append((start, i - 1))
            start = None
    return runs


def check_debug_block(folder, name, fill_text, middle_width, id_width):
    pixels, width, height = read_pixels(folder / name)
    middle_width, id_width = float(middle_width), float(id_width)
    counts = {}
    for colour in pixels.values():
        counts[colour] = counts.get(colour, 0) + 1
    fill = max(counts, key=counts.get) if fill_text == "-" else over_black(argb(fill_text))
    ink = contrasting(fill)
    mismatches, checked = [], 0
    if fill[3] != 255 or (fill_text != "-" and not near(max(counts, key=counts.get), fill)):
        mismatches.append(f"the fill is {max(counts, key=counts.get)}, expected {fill}")

    # Every pixel lies between the fill and the ink (anti-aliased text); past half way is ink.
    inked = {}
    for (x, y), colour in pixels.items():
        checked += 1
        spans = [i - f for f, i in zip(fill[:3], ink[:3])]
        t = sum((c - f) * s for c, f, s in zip(colour[:3], fill[:3], spans)) / sum(s * s for s in spans)
        t = min(1.0, max(0.0, t))
        expected = tuple(round(f + t * s) for f, s in zip(fill[:3], spans)) + (255,)
        if not near(colour, expected):
            mismatches.append(f"({x}, {y}) is {colour}, neither the fill {fill} nor the ink {ink}")
        inked[(x, y)] = t > 0.5

    # Three lines of text: the id at the top corners, the middle line, the id at the bottom corners.
    rows = []
    for run in ink_runs(any(inked[(x, y)] for x in range(width)) for y in range(height)):
        if rows and run[0] - rows[-1][1] <= 2:  # the dot over an i
            rows[-1] = (rows[-1][0], run[1])
        else:
            rows.append(run)
    if len(rows) != 3:
        mismatches.append(f"ink in rows {rows}, expected three lines")
        return report(name, mismatches, checked)

    def columns(row_run):
        top, bottom = row_run
        return ink_runs(any(inked[(x, y)] for y in range(top, bottom + 1)) for x in range(width))

    slack = 3  # glyph side bearings
    middle = columns(rows[1])
    left, right = middle[0][0], middle[-1][1] + 1
    if abs((right - left) - middle_width) > slack or abs((left + right) / 2 - width / 2) > slack:
        mismatches.append(f"the middle line spans {left}..{right}, expected {middle_width} wide, centred")
    for where, row_run in (("top", rows[0]), ("bottom", rows[2])):
        runs = columns(row_run)
        # The id's letters touch or nearly so: its ink starts at the left edge, ends at the right.
        gap = max(range(len(runs) - 1), key=lambda i: runs[i + 1][0] - runs[i][1], default=None)
        if gap is None:
            mismatches.append(f"one word on the {where} line, expected the id in both corners")
            continue
        left_end, right_start = runs[gap][1] + 1, runs[gap + 1][0]
        if runs[0][0] > slack or abs(left_end - id_width) > slack:
            mismatches.append(f"the {where} left id spans {runs[0][0]}..{left_end}, expected 0..{id_width}")
        if width - runs[-1][1] - 1 > slack or abs(width - right_start - id_width) > slack:
            mismatches.append(f"the {where} right id spans {right_start}..{runs[-1][1] + 1}, expected {id_width} wide")
    if not (rows[0][1] < height / 2 - 4 and rows[2][0] > height / 2 + 4 and rows[0][0] < rows[1][0]):
        mismatches.append(f"lines at rows {rows}")
    return report(name, mismatches, checked)


CHECKS = {
    "meter": check_meter,
    "clock": check_clock,
    "circles": check_circles,
    "table": check_table,
    "canvas": check_canvas,
    "shadow": check_shadow,
    "debugblock": check_debug_block,
}


def main():
    folder = Path(sys.argv[1])
    failures, cases, pixels = 0, 0, 0
    for line in (folder / "cases.txt").read_text().splitlines():
        fields = line.split()
        if not fields:
            continue
        check = CHECKS.get(fields[0])
        if check is None:
            print(f"unknown case: {line}")
            failures += 1
            continue
        wrong, checked = check(folder, *fields[1:])
        if checked == 0:
            print(f"{fields[1]}: no pixel checked")
            failures += 1
        failures += wrong
        pixels += checked
        cases += 1
    print(f"{failures} mismatches among {pixels} pixels in {cases} cases")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
