#!/usr/bin/env python3
"""Where a property page puts its rows, written from the page's layout rule, to check the page's
own layout against.

Arguments: page width, page height, the layout rectangle ("-" for none, else "50%c 0 540 590", the
one text the manager sets), then one row each: "height,fullWidth,takesArea,ownWidth,ownHeight"
(fullWidth: the label holds "---"; takesArea: the editor is a drop-down list). Prints one line per
row: the label's x y width height, then the editor's (or "-" when it has no room).
"""
import sys


def fit(own_w, own_h, area, centred):
    """The framework's fit-to-bounds of a component of its own size, growing or shrinking."""
    ax, ay, aw, ah = area
    if own_w <= 0 or own_h <= 0:
        return area
    source_ratio = own_h / own_w
    target_ratio = ah / aw
    if source_ratio <= target_ratio:
        w, h = aw, min(ah, round(aw * source_ratio))
    else:
        w, h = min(aw, round(ah / source_ratio)), ah
    x = ax + ((aw - w) // 2 if centred else aw - w)
    y = ay + (ah - h) // 2
    return (x, y, w, h)


def layout(page_w, page_h, rectangle, rows):
    if not rows or page_w <= 0 or page_h <= 0:
        return []
    if rectangle == "-":
        x0, y, width = 10, 10, page_w - 20
    else:
        # "50%c 0 540 590": 540 wide, its centre at half the page's width, from the top.
        assert rectangle == "50%c 0 540 590", rectangle
        x0, y, width = round(page_w * 0.5 - 540 / 2), 0, 540
    half = int(width / 2)
    out = []
    for height, full_width, takes_area, own_w, own_h in rows:
        label_w = 0 if full_width else half
        label = (x0, y, label_w, height + 20)
        editor_w = width - label_w
        editor = None
        if editor_w > 0:
            area = (x0 + label_w, y + 6, editor_w, height)
            editor = area if takes_area else fit(own_w, own_h, area, label_w == 0)
        out.append((label, editor))
        y += height + 23
    return out


def main():
    page_w, page_h, rectangle = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rows = [tuple(int(n) for n in row.split(",")) for row in sys.argv[4:]]
    for label, editor in layout(page_w, page_h, rectangle, rows):
        print(" ".join(str(n) for n in label), " ".join(str(n) for n in editor) if editor else "-")


if __name__ == "__main__":
    main()
