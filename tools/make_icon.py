#!/usr/bin/env python3
"""Draws the programs' icon and writes it as a Windows .ico (16, 32 and 48 pixels, 32-bit).

usage: make_icon.py OUTPUT.ico
       make_icon.py --tray FOLDER

The picture is the keyboard seen from above: a dark rounded body, four finger buttons in an arc
and the thumb bar below them. Drawn from shapes at each size, so the small one stays sharp.
The committed packaging/windows/plectrel.ico is this script's output; run it again after a change.

--tray writes the notification area's pictures of the driver's state into FOLDER (16, 20, 24
and 32 pixels, for the system's small-icon size at each scale): the same keyboard with a badge
in the lower right corner, a hollow ring while it searches for the keyboard, green when
connected, red when the keyboard went silent or was lost, grey with two bars while typing is
paused; tray-STATE.ico, and tray-STATE-num.ico with blue finger buttons for the NUM latch. The
committed src/platform/windows/resources/tray-*.ico are its output.
"""
import struct
import sys

BODY = (0x2B, 0x3A, 0x55)
BUTTON = (0xF2, 0xC1, 0x4E)
NUM_BUTTON = (0x5C, 0xC8, 0xFF)
THUMB = (0xE8, 0xEC, 0xF2)
OUTLINE = (0x10, 0x14, 0x1C)
BADGES = {
    "searching": (0xE8, 0xEC, 0xF2),
    "connected": (0x3C, 0xC8, 0x5A),
    "silent": (0xE5, 0x3E, 0x3E),
    "paused": (0x9A, 0xA3, 0xB2),
}
TRAY_STATES = ("searching", "connected", "silent", "paused")


def inside_rounded(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def badge_pixel(x, y, state):
    """The badge's colour at (x, y), or None outside it."""
    cx, cy, radius, rim = 0.74, 0.74, 0.25, 0.07
    d2 = (x - cx) ** 2 + (y - cy) ** 2
    if d2 > radius ** 2:
        return None
    if d2 > (radius - rim) ** 2:
        return OUTLINE + (255,)
    inner = radius - rim
    if state == "searching" and d2 <= (inner - 0.07) ** 2:
        return OUTLINE + (255,)  # a ring: nothing found yet
    if state == "paused" and abs(y - cy) <= inner * 0.6 and 0.05 <= abs(x - cx) <= 0.11:
        return OUTLINE + (255,)  # the two bars of a pause
    return BADGES[state] + (255,)


def pixel(size, px, py, state=None, num=False):
    # Sample the centre of the pixel in a unit square.
    x, y = (px + 0.5) / size, (py + 0.5) / size
    if state is not None:
        badge = badge_pixel(x, y, state)
        if badge is not None:
            return badge
    for i, (bx, by) in enumerate(((0.24, 0.40), (0.42, 0.30), (0.60, 0.30), (0.78, 0.40))):
        if (x - bx) ** 2 + (y - by) ** 2 <= 0.085 ** 2:
            return (NUM_BUTTON if num else BUTTON) + (255,)
    if inside_rounded(x, y, 0.22, 0.62, 0.78, 0.76, 0.06):
        return THUMB + (255,)
    if inside_rounded(x, y, 0.06, 0.10, 0.94, 0.90, 0.16):
        return BODY + (255,)
    return (0, 0, 0, 0)


def bitmap(size, state=None, num=False):
    rows = []
    for py in reversed(range(size)):  # a DIB is stored bottom-up
        row = b"".join(struct.pack("BBBB", b, g, r, a) for r, g, b, a in
                       (pixel(size, px, py, state, num) for px in range(size)))
        rows.append(row)
    pixels = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # the alpha channel decides; the AND mask is all clear
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    return header + pixels + mask


def icon(sizes, state=None, num=False):
    images = [bitmap(size, state, num) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--tray":
        for state in TRAY_STATES:
            for num in (False, True):
                name = "tray-%s%s.ico" % (state, "-num" if num else "")
                with open("%s/%s" % (sys.argv[2], name), "wb") as f:
                    f.write(icon([16, 20, 24, 32], state, num))
    else:
        with open(sys.argv[1], "wb") as f:
            f.write(icon([16, 32, 48]))
