#!/usr/bin/env python3
"""Turns the program's icon image (XPM, at most 16 colours and "None") into
a Windows icon file of one 16-colour image of the same size.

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


def icon(width, height, colours, rows):
    palette = sorted({rgb for rgb in colours.values() if rgb is not None})
    if len(palette) > 16:
        raise ValueError(f"{len(palette)} colours; a 16-colour icon holds 16")
    palette += [0] * (16 - len(palette))
    index = {key: palette.index(rgb) if rgb is not None else 0 for key, rgb in colours.items()}

    # Both bitmaps run from the bottom row up; each row fills whole 32-bit words.
    colour_row = (width * 4 + 31) // 32 * 4
    mask_row = (width + 31) // 32 * 4
    pixels = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(colour_row)
        bits = bytearray(mask_row)
        for x, key in enumerate(row):
            line[x // 2] |= index[key] << (4 if x % 2 == 0 else 0)
            if colours[key] is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        pixels += line
        mask += bits

    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0,
                         len(pixels) + len(mask), 0, 0, 16, 0)
    table = b"".join(struct.pack("<BBBB", rgb & 0xFF, rgb >> 8 & 0xFF, rgb >> 16, 0)
                     for rgb in palette)
    image = header + table + bytes(pixels) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 16, 0, 1, 4, len(image),
                        len(directory) + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data = icon(*read_xpm(sys.argv[1]))
    with open(sys.argv[2], "wb") as target:
        target.write(data)


if __name__ == "__main__":
    main()
