#!/usr/bin/env python3
"""Turns the program's icon image (XPM, at most 16 colours and "None") into
a Windows icon file of 16-colour images: the picture at its own size, and
at the other sizes Windows asks for at 96, 120 and 144 pixels per inch
(16 to 48 pixels), each pixel the picture's nearest one, so that Windows
has the picture at each of those sizes and scales none of them itself.

Usage: xpm2ico.py IMAGE.xpm ICON.ico
"""
import re
import struct
import sys


def read_xpm(path):
    with open(path, encoding="ascii") as source:
        strings = re.findall(r'"([^"]*)"', source.read())
    width, height, count, per_pixel = (int(field) for field in strings[0].split()[:4])
    colours = {}
    for line in strings[1 : 1 + count]:
        key, fields = line[:per_pixel], line[per_pixel:].split()
        value = fields[fields.index("c") + 1]
        colours[key] = None if value.lower() == "none" else int(value.lstrip("#"), 16)
    rows = [
        [row[x * per_pixel : (x + 1) * per_pixel] for x in range(width)]
        for row in strings[1 + count : 1 + count + height]
    ]
    if len(rows) != height or any(len(row) != width for row in rows):
        raise ValueError(f"{path}: the rows do not match {width} x {height}")
    return width, height, colours, rows


# The sizes of the large and the small icon at 96, 120 and 144 pixels per
# inch.
SIZES = (16, 20, 24, 32, 40, 48)


def image(size, width, height, colours, rows, palette):
    """One image of size x size pixels: a BITMAPINFOHEADER, the palette, the
    colour bitmap and the mask."""
    index = {key: palette.index(rgb) if rgb is not None else 0 for key, rgb in colours.items()}
    # Both bitmaps run from the bottom row up; each row fills whole 32-bit words.
    colour_row = (size * 4 + 31) // 32 * 4
    mask_row = (size + 31) // 32 * 4
    pixels = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):
        row = rows[y * height // size]
        line = bytearray(colour_row)
        bits = bytearray(mask_row)
        for x in range(size):
            key = row[x * width // size]
            line[x // 2] |= index[key] << (4 if x % 2 == 0 else 0)
            if colours[key] is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        pixels += line
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(pixels) + len(mask), 0, 0, 16, 0)
    table = b"".join(struct.pack("<BBBB", rgb & 0xFF, rgb >> 8 & 0xFF, rgb >> 16, 0)
                     for rgb in palette)
    return header + table + bytes(pixels) + bytes(mask)


def icon(width, height, colours, rows):
    if width != height:
        raise ValueError(f"{width} x {height}; an icon is square")
    palette = sorted({rgb for rgb in colours.values() if rgb is not None})
    if len(palette) > 16:
        raise ValueError(f"{len(palette)} colours; a 16-colour icon holds 16")
    palette += [0] * (16 - len(palette))
    sizes = sorted(set(SIZES) | {width})
    images = [image(size, width, height, colours, rows, palette) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    entries = b""
    offset = len(directory) + 16 * len(images)
    for size, data in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(images)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data = icon(*read_xpm(sys.argv[1]))
    with open(sys.argv[2], "wb") as target:
        target.write(data)


if __name__ == "__main__":
    main()
