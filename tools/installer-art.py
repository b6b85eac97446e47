#!/usr/bin/env python3
"""Draws the installer's pictures from the game's own tiles (resources/tiles.bmp):
resources/installer-welcome.bmp (164 x 314, the welcome and finish pages' side picture: a well
with a few rows and a falling piece) and resources/installer-header.bmp (150 x 57, the header's
picture: one piece on white). Standard library only; the outputs are committed and this is
rerun only to change them.

    tools/installer-art.py [RESOURCES]
"""
import struct
import sys
from pathlib import Path

TILE = 16


def read_bmp(path):
    """A 24-bit bottom-up BMP as rows of (r, g, b), top row first."""
    data = path.read_bytes()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height):
        start = offset + (height - 1 - y) * stride
        rows.append([tuple(reversed(data[start + 3 * x:start + 3 * x + 3])) for x in range(width)])
    return rows


def write_bmp(path, rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        pixels += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    path.write_bytes(header + info + pixels)


def tile(sheet, index):
    """Tile `index` of the sheet's 4 x 4."""
    tx, ty = index % 4, index // 4
    return [row[tx * TILE:(tx + 1) * TILE] for row in sheet[ty * TILE:(ty + 1) * TILE]]


def canvas(width, height, colour):
    return [[colour] * width for _ in range(height)]


def put(picture, image, x, y):
    for dy, row in enumerate(image):
        for dx, pixel in enumerate(row):
            if 0 <= y + dy < len(picture) and 0 <= x + dx < len(picture[0]):
                picture[y + dy][x + dx] = pixel


def main():
    resources = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources"
    sheet = read_bmp(resources / "tiles.bmp")
    colours = [i for i in range(16) if len({p for row in tile(sheet, i) for p in row}) > 1]

    # The welcome picture: a well 8 tiles wide, walled, its floor rows filled with one gap each,
    # and a piece of three cells falling towards the gap.
    welcome = canvas(164, 314, (24, 24, 40))
    wall = tile(sheet, colours[-1])
    left, floor = (164 - 10 * TILE) // 2, 314 - 10 - TILE
    for y in range(10, 314 - 10, TILE):
        put(welcome, wall, left, y)
        put(welcome, wall, left + 9 * TILE, y)
    for x in range(left, left + 10 * TILE, TILE):
        put(welcome, wall, x, floor)
    gaps = [5, 2, 6, 3]
    for n, gap in enumerate(gaps):
        y = floor - (n + 1) * TILE
        for column in range(8):
            if column != gap:
                put(welcome, tile(sheet, colours[(n * 3 + column) % (len(colours) - 1)]), left + (column + 1) * TILE, y)
    piece = tile(sheet, colours[4 % len(colours)])
    for column, row in ((5, 9), (5, 10), (6, 10)):
        put(welcome, piece, left + (column + 1) * TILE, 10 + row * TILE)
    write_bmp(resources / "installer-welcome.bmp", welcome)

    # The header picture: a piece of four cells at the right, on the page's white.
    header = canvas(150, 57, (255, 255, 255))
    for column, row, colour in ((0, 1, 5), (1, 1, 5), (2, 1, 5), (1, 0, 5), (4, 1, 2), (4, 2, 2), (5, 2, 2)):
        put(header, tile(sheet, colours[colour % len(colours)]), 40 + column * TILE, 4 + row * TILE)
    write_bmp(resources / "installer-header.bmp", header)


if __name__ == "__main__":
    main()
