#!/usr/bin/env python3
"""Writes MyIcon.ico, the installer's icon resource: one 32 x 32 image with 16 colours.

The picture is drawn below as text, one character per pixel: a hexadecimal digit is a colour
of the standard 16-colour palette, '.' a transparent pixel. It shows a monitor whose screen
receives a green arrow: an update arriving on the display.

Usage: make_icon.py [OUTPUT]   (default: MyIcon.ico beside this script)
"""
import os
import struct
import sys

PICTURE = """
............2AAAAA2.............
............2AAAAA2.............
............2AAAAA2.............
............2AAAAA2.............
.888888888882AAAAA288888888888..
.877777777772AAAAA2777777777780.
.877FFFFFFFF2AAAAA2FFFFFFFF7780.
.877F44444442AAAAA24444444F7780.
.877F44444442AAAAA24444444F7780.
.877F44444442AAAAA24444444F7780.
.877F4442AAAAAAAAAAAAA2444F7780.
.877F44442AAAAAAAAAAA24444F7780.
.877F446662AAAAAAAAA266644F7780.
.877F4444442AAAAAAA2444444F7780.
.877F44666662AAAAA26666644F7780.
.877F444444442AAA244444444F7780.
.877F446666666666666666644F7780.
.877F444444444444444444444F7780.
.877F446666666666666666644F7780.
.877F444444444444444444444F7780.
.877F444444444444444444444F7780.
.877FFFFFFFFFFFFFFFFFFFFFFF7780.
.87777777777777777777777AA77780.
.877777777777777777777777777780.
.888888888888888888888888888880.
..00000000000000000000000000000.
............77777770............
............77777770............
.......88888888888888888........
........7777777777777777........
.......000000000000000000.......
................................
"""

# The standard 16-colour palette as red, green, blue.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]

SIZE = 32


def picture_rows():
    rows = PICTURE.strip("\n").split("\n")
    if len(rows) != SIZE or any(len(row) != SIZE for row in rows):
        sys.exit("make_icon.py: the picture must be 32 rows of 32 pixels")
    return rows


def icon_bytes():
    rows = picture_rows()
    # A device-independent bitmap stores its rows bottom up.
    colours = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        pixels = [0 if c == "." else int(c, 16) for c in row]
        for x in range(0, SIZE, 2):
            colours.append(pixels[x] << 4 | pixels[x + 1])
        bits = 0
        for c in row:
            bits = bits << 1 | (1 if c == "." else 0)
        mask += bits.to_bytes(SIZE // 8, "big")  # 32 pixels: already a multiple of 4 bytes
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0,
                         len(colours) + len(mask), 0, 0, 16, 0)
    image = header + palette + bytes(colours) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "MyIcon.ico")
    with open(output, "wb") as f:
        f.write(icon_bytes())


if __name__ == "__main__":
    main()
