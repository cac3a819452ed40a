#!/usr/bin/env python3
"""The General page's rows for an edition, from the page's row table: one "y<TAB>component name"
line per row, from the top.

    general-rows.py <video 0|1> <plug-in 0|1> <drumming 0|1>
"""
import sys


def rows(video, plugin, drumming):
    out = [(10, "Show tooltips"), (60, "Exclusive play"), (110, "One shot retrigger"),
           (160, "Master clock beat count")]
    adsr = not video
    if adsr:
        out.append((210, "ADSR grid snap"))
    d = 260 if adsr else 210
    out.append((d, "Sync with host" if plugin else "Display Ableton Link button"))
    if drumming:
        out.append((d + 50, "Finger drumming record mode"))
    e = d + 100 if drumming else d + 50
    out.append((e, "Metronome sound"))
    out.append((e + 50, "Focus pad on play"))
    return out


if __name__ == "__main__":
    video, plugin, drumming = (sys.argv[i] == "1" for i in (1, 2, 3))
    for y, name in rows(video, plugin, drumming):
        print(f"{y}\t{name}")
