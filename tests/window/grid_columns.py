#!/usr/bin/env python3
"""Checks on a screenshot that a result grid's header columns stand over its first row.

Usage: grid_columns.py SCREENSHOT.png LEFT
Finds the header row by its background (#f1f1f1) right of x = LEFT, and the first data row
(white) below it, reads the x positions of the vertical cell borders on a line through
each, and exits 0 when every border of one row has a border of the other within a pixel
(over the width both rows show), 1 otherwise; prints both lists.
"""
import subprocess
import sys


def load(path):
    size = subprocess.run(['identify', '-format', '%w %h', path], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run(['convert', path, '-depth', '8', 'rgb:-'], check=True,
                         capture_output=True).stdout
    return width, height, raw


def pixel(image, x, y):
    width, _, raw = image
    at = (y * width + x) * 3
    return raw[at], raw[at + 1], raw[at + 2]


def rows_of(image, left, colour, start):
    """The first band of rows at or below `start` where the colour fills a wide stretch."""
    width, height, _ = image
    band = []
    for y in range(start, height):
        count = sum(1 for x in range(left, width) if pixel(image, x, y) == colour)
        if count > 100:
            band.append(y)
        elif band:
            break
    return band


def borders(image, left, y, background):
    """x positions where a cell border crosses the line y: runs of grey or white pixels
    other than the row's background (the line runs above the cells' text)."""
    width = image[0]
    found, run = [], None
    for x in range(left, width):
        r, g, b = pixel(image, x, y)
        grey = r == g == b and (r, g, b) != background
        if grey and run is None:
            run = x
        elif not grey and run is not None:
            found.append(run)
            run = None
    return found


def main():
    image = load(sys.argv[1])
    left = int(sys.argv[2])
    header = rows_of(image, left, (241, 241, 241), 0)
    if not header:
        print('no grid header on the screen')
        return 1
    first = rows_of(image, left, (255, 255, 255), header[-1] + 1)
    if not first:
        print('no data row under the header')
        return 1
    top = borders(image, left, header[0] + 3, (241, 241, 241))
    row = borders(image, left, first[0] + 3, (255, 255, 255))
    print('header borders:', top)
    print('first row borders:', row)
    if len(top) < 3 or len(row) < 3:
        print('too few columns found')
        return 1
    reach = min(top[-1], row[-1]) + 1
    near = lambda x, xs: any(abs(x - o) <= 1 for o in xs)
    apart = [x for x in top if x <= reach and not near(x, row)]
    apart += [x for x in row if x <= reach and not near(x, top)]
    if apart:
        print('borders that do not line up:', sorted(apart))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
