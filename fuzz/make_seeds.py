#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: keymaps with every line kind and the known edge
cases, byte streams of typical device sessions, and keymaps joined to streams. Run from anywhere;
rewrites corpus/*/seed-*."""
import pathlib
import random

HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parent


def packet(code, mouse=False, tx=0, ty=0):
    tilt_x, tilt_y = 256 - tx, 256 - ty
    return bytes([
        code & 0x7F,
        0x80 | (0x40 if mouse else 0) | ((code >> 7) & 0x3F),
        0x80 | (tilt_y & 0x7F),
        0x80 | ((tilt_x & 0x1F) << 2) | (0 if tilt_y & 0x100 else 2) | ((tilt_y >> 7) & 1),
        0x80 | (0 if tilt_x & 0x100 else 0x08) | ((tilt_x >> 5) & 7),
    ])


def stream(codes, mouse=False, tx=0, ty=0):
    return b"".join(packet(c, mouse, tx, ty) for c in codes)


def tap(code, hold=3):
    return [0, *([code] * hold), 0]


STREAMS = {
    "tap": stream(tap(0x04)),
    "repeat": stream(tap(0x04) + [0] * 3 + [0x04] * 20 + [0]),
    "rolling-release": stream([0, 0x04, 0x14, 0x10, 0]),
    "num-latch": stream(tap(0x03) + tap(0x01) + tap(0x101) + tap(0x04) + tap(0x03)),
    "fallback": stream(tap(0x101) + tap(0x901) + tap(0x1801) + tap(0x501) + tap(0x502)),
    "lock-keys": stream(tap(0x02) + [0x02] * 20 + [0] + tap(0x0F) + tap(0x3C)),
    "largest-code": stream(tap(0x1FFF) + tap(0x1000) + tap(0xFF)),
    "mouse-tilt": stream([0] * 10, True, 30, 0) + stream([0x20] * 5, True, -200, 256),
    "mouse-buttons": stream([0, 0x03, 0x03, 0, 0x01, 0x02, 0, 0x0C, 0, 0x33, 0], True, 5, -5),
    "mouse-invert": stream([0, 0x54, 0x50, 0x40, 0], True, 0, 40) + stream([0] * 6, True, 0, 40),
    "mode-switch": stream([0, 0x04], True) + stream([0x04, 0]) + stream(tap(0x04)),
    "tilt-extremes": stream([0] * 4, False, 256, 256) + stream([0] * 4, True, -255, -255),
}


def noisy():
    rng = random.Random(9)
    return bytes(rng.randrange(256) for _ in range(40)) + stream(tap(0x01))


def continuation_only():
    return bytes(0x80 | (i % 128) for i in range(60))


KEYMAPS = {
    "rich": "\n".join([
        '0 L000 = "a"', '0 0L00 = "Hello, World!"', "SHIFT 0R00 = CONTROL+ALT+DELETE",
        '0 00L0 = SHIFT+"ab"', "0 000L = 65+66", "0 R000 = NUM_LOCK", "NUM 0M00 = NUM_LOCK",
        "0 M000 = CAPS_LOCK", "0 0M00 =", "0 0R00 = SHIFT+", "0 LL00 = ENTER ESCAPE",
        '0 MM00 = "x", 13, TAB', 'NUM L000 = "1"', "0 RRRR = F24",
        "CTRL+ALT+NUM+FUNC+SHIFT RRRR = ENTER", r'0 L0L0 = "a\"b"', r'0 LLLL = "\\~"',
        "shift 0l00 = enter", "0 M0M0 = R_ALT+F4", "0 L000 = SHIFT+ENTER+ALT+TAB",
    ]) + "\n",
    "rejections": "\n".join([
        "SHIFT", "0 L000", "0 L000 =ENTER", "0 LX00 = ENTER", "0 L00 = ENTER",
        "shft 0L00 = ENTER", "0 L000 = entr", '0 L000 = "a" "b"', "0 L000 = 65 66",
        "0 L000 = SHIFT +ENTER", "0 L000 = ENTER , ESCAPE", '0 L000 = "unclosed',
        "+SHIFT 0000 = ENTER", "SHIFT++NUM 0000 = ENTER", "0 L000 = ,",
    ]) + "\n",
    "limits": "\n".join([
        "ALT+ALT 0000 = ENTER", "ALT+ALT+ALT+ALT RRRR = ENTER", "SHIFT+SHIFT 0000 = ENTER",
        '0 L000 = "' + "A" * 31 + '"', '0 L000 = "' + "~" * 40 + '"',
        "0 L000 = " + "X" * 40, "0 L000 = 99999999999999999999", "0 L000 = 4294967296+300",
        "0 L000 = " + "SHIFT+" * 19 + "ENTER", '0 L000 = "\x80\xff\x01"', "   \t  ",
    ]) + "\n",
    "long-lines": ("0 L000 = " + ", ".join(["ENTER"] * 20) + "\n") +
                  ("0 0L00 = \"" + "b" * 108 + "\"\n") + "0 00L0 = TAB\n",
    "crlf-and-controls": "0 L000 = ENTER\r\n0 0L00 = \"a\"\r\n0\v00L0 = TAB\n0 000L\f= ESCAPE\n"
                         "\r\n\n\n0 R000 = TAB",
    "nul-bytes": "0 L000 = \"a\x00b\"\n0\x000L00 = ENTER\n\x00\n",
}

# Keymaps as raw bytes: UTF-8 text items, good forms and every kind of bad one.
KEYMAP_BYTES = {
    "utf8": "\n".join([
        '0 L000 = "é€a😀"', '0 0L00 = SHIFT+"Ωß"', '0 00L0 = "ü", ENTER, "ç"',
        '0 000L = "\U0010FFFF\u00a0"',
    ]).encode("utf-8") + b"\n" + b"\n".join([
        b'0 LL00 = "\xc0\x80"', b'0 0LL0 = "\xed\xa0\x80"', b'0 00LL = "\xf4\x90\x80\x80"',
        b'0 L0L0 = "caf\xe9"', b'0 0L0L = "\xe2\x82"', b'0 L00L = "\xe2\x82\xac' * 40 + b'"',
        b'0 MM00 = "\xf8\x88\x80\x80\x80\xff\x80"',
    ]) + b"\n",
}


def golden_case(path):
    """The keymap and the stream bytes of one tests/golden/*.case file."""
    keymap, stream, section = [], b"", None
    for line in path.read_text(encoding="utf-8").splitlines():
        if line in ("keymap:", "stream:", "expect:"):
            section = line
        elif section == "keymap:":
            keymap.append(line)
        elif section == "stream:":
            words = line.split("#")[0].split()
            if not words:
                continue
            if words[0] == "bytes":
                stream += bytes(int(b, 16) for b in words[1:])
                continue
            mouse, tx, ty, count, i = False, 0, 0, 1, 1
            while i < len(words):
                if words[i] == "mouse":
                    mouse = True
                elif words[i] == "tilt":
                    tx, ty = int(words[i + 1]), int(words[i + 2])
                    i += 2
                elif words[i].startswith("x"):
                    count = int(words[i][1:])
                i += 1
            stream += packet(int(words[0], 0), mouse, tx, ty) * count
    return ("\n".join(keymap) + "\n").encode("utf-8"), stream


def write(folder, name, data):
    path = HERE / "corpus" / folder / f"seed-{name}"
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def main():
    for name, data in STREAMS.items():
        write("packet_stream", name, data)
    write("packet_stream", "noise-then-tap", noisy())
    write("packet_stream", "continuation-only", continuation_only())
    for name, text in KEYMAPS.items():
        write("keymap", name, text.encode("latin-1"))
    for name, data in KEYMAP_BYTES.items():
        write("keymap", name, data)
    rich = KEYMAPS["rich"].encode("latin-1")
    for name in ("num-latch", "fallback", "lock-keys", "repeat", "mouse-buttons"):
        write("keymap_stream", name, rich + b"\xff" + STREAMS[name])
    for path in sorted((REPO / "tests" / "golden").glob("*.case")):
        keymap, stream_bytes = golden_case(path)
        write("keymap_stream", "golden-" + path.stem, keymap + b"\xff" + stream_bytes)
    write("keymap", "format-examples", (REPO / "tests" / "data" / "format_examples.ini").read_bytes())
    long_binding = '0 0L00 = "' + "A" * 30 + '"\nSHIFT 0000 = SHIFT+CONTROL+ALT+\n0 000R = 255, 0\n'
    write("keymap_stream", "long-binding",
          long_binding.encode() + b"\xff" + stream(tap(0x04) + tap(0x100) + tap(0xC0)))


if __name__ == "__main__":
    main()
