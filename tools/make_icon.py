#!/usr/bin/env python3
"""Draws the programs' icon and writes it as a Windows .ico (16, 32 and 48 pixels, 32-bit).

usage: make_icon.py OUTPUT.ico

The picture is the keyboard seen from above: a dark rounded body, four finger buttons in an arc
and the thumb bar below them. Drawn from shapes at each size, so the small one stays sharp.
The committed packaging/windows/plectrel.ico is this script's output; run it again after a change.
"""
import struct
import sys

BODY = (0x2B, 0x3A, 0x55)
BUTTON = (0xF2, 0xC1, 0x4E)
THUMB = (0xE8, 0xEC, 0xF2)


def inside_rounded(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def pixel(size, px, py):
    # Sample the centre of the pixel in a unit square.
    x, y = (px + 0.5) / size, (py + 0.5) / size
    for i, (bx, by) in enumerate(((0.24, 0.40), (0.42, 0.30), (0.60, 0.30), (0.78, 0.40))):
        if (x - bx) ** 2 + (y - by) ** 2 <= 0.085 ** 2:
            return BUTTON + (255,)
    if inside_rounded(x, y, 0.22, 0.62, 0.78, 0.76, 0.06):
        return THUMB + (255,)
    if inside_rounded(x, y, 0.06, 0.10, 0.94, 0.90, 0.16):
        return BODY + (255,)
    return (0, 0, 0, 0)


def bitmap(size):
    rows = []
    for py in reversed(range(size)):  # a DIB is stored bottom-up
        row = b"".join(struct.pack("BBBB", b, g, r, a) for r, g, b, a in
                       (pixel(size, px, py) for px in range(size)))
        rows.append(row)
    pixels = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # the alpha channel decides; the AND mask is all clear
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    return header + pixels + mask


def icon(sizes):
    images = [bitmap(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(icon([16, 32, 48]))
