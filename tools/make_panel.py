"""Draws the front end's two pictures from assets/panel, and writes the table of key rectangles.

usage: make_panel.py keyboard|splash|key-table OUTPUT

The pictures are 4-bit BMP files in the engine's LZ format.
"""

import struct
import sys
from collections import namedtuple
from pathlib import Path

import lz

ASSETS = Path("assets/panel")
NAME = "MARIGOLD ENGINE"
MENU_CORNER = (1, 47, 32, 31)  # the last 32 lines of the area open the menu

Key = namedtuple("Key", "code style label rectangles")
Style = namedtuple("Style", "face edge ink")
STYLES = {
    "light": Style("cap", "cap_edge", "ink"),
    "dark": Style("dark_cap", "dark_edge", "light_ink"),
    "warm": Style("accent", "accent_edge", "ink"),
}


def read_lines(name):
    lines = (ASSETS / name).read_text(encoding="utf-8").splitlines()
    return [line.split() for line in lines if line.strip() and not line.startswith(";")]


def read_letters(name):
    letters = {}
    for words in read_lines(name):
        if words[0] == ":":
            current = [letters.setdefault(letter, []) for letter in words[1:]]
        else:
            for glyph, row in zip(current, words):
                glyph.append(row)
    letters[" "] = ["..."] * len(current[0])
    return letters


def read_keys():
    return [
        Key(int(code, 16), STYLES[style], label, [tuple(map(int, r.split(","))) for r in rectangles])
        for code, style, label, *rectangles in read_lines("keys.txt")
    ]


PALETTE = read_lines("palette.txt")
COLOURS = {word: index for index, (name, letter, _) in enumerate(PALETTE) for word in (name, letter)}
LARGE = read_letters("letters_large.txt")
SMALL = read_letters("letters_small.txt")


def set_line(text, letters):
    """Dot rows for one line of text; None when the lettering lacks a character."""
    if not all(c in letters for c in text):
        return None
    return [".".join(rows) for rows in zip(*(letters[c] for c in text))]


def set_label(label):
    """Words in the small lettering; single signs, and what only it has, in the large one."""
    large, small = set_line(label, LARGE), set_line(label, SMALL)
    if large or small:
        return large if len(label) == 1 or not small else small
    top, bottom = (set_line(line, SMALL) for line in label.split("|"))
    widest = max(len(top[0]), len(bottom[0]))
    return [row.center(widest, ".") for row in top + ["."] + bottom]


def doubled(rows):
    return ["".join(dot * 2 for dot in row) for row in rows for _ in range(2)]


class Picture:
    def __init__(self, width, height, ground):
        self.rows = [[COLOURS[ground]] * width for _ in range(height)]

    def stamp(self, left, top, art, ink=None):
        for y, row in enumerate(art):
            for x, dot in enumerate(row):
                if dot != ".":
                    self.rows[top + y][left + x] = COLOURS[ink or dot]

    def draw_key(self, key):
        # The last column and row of a key are the gap to its neighbours.
        area = {(x + i, y + j) for x, y, w, h in key.rectangles for i in range(w) for j in range(h)}
        face = {(x, y) for x, y in area if {(x + 1, y), (x, y + 1), (x + 1, y + 1)} <= area}
        for x, y in face:
            self.rows[y][x] = COLOURS[key.style.face if (x, y + 1) in face else key.style.edge]
        x, y, width, height = key.rectangles[0]
        label = set_label(key.label)
        self.stamp(x + (width - 1 - len(label[0])) // 2, y + (height - 1 - len(label)) // 2, label, key.style.ink)

    def draw_name(self, left, top, ink):
        self.stamp(left, top, [words[0] for words in read_lines("flower.txt")])
        self.stamp(left + 40, top + 7, doubled(set_line(NAME, LARGE)), ink)

    def bmp(self):
        width, height = len(self.rows[0]), len(self.rows)
        stride = (width + 7) // 8 * 4
        pixels = b"".join(
            bytes(left << 4 | right for left, right in zip(row[::2], row[1::2])).ljust(stride, b"\0")
            for row in reversed(self.rows))
        palette = b"".join(struct.pack("<I", int(rgb, 16)) for *_, rgb in PALETTE).ljust(16 * 4, b"\0")
        info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 0, 0, 16, 16)
        start = 14 + len(info) + len(palette)
        return struct.pack("<2sIII", b"BM", start + len(pixels), 0, start) + info + palette + pixels


def keyboard():
    picture = Picture(640, 78, "case")
    for key in read_keys() + [Key(None, STYLES["dark"], "MENU", [MENU_CORNER])]:
        picture.draw_key(key)
    picture.draw_name(96, 25, "grey")
    return lz.pack(picture.bmp())


def splash():
    picture = Picture(252, 28, "black")
    picture.draw_name(21, 0, "light_ink")
    return lz.pack(picture.bmp())


def key_table():
    return "".join(
        f"{{0x{key.code:02X}, {{{x}, {y}, {x + width}, {y + height}}}}},\n"
        for key in read_keys() for x, y, width, height in key.rectangles).encode()


if __name__ == "__main__":
    what, output = sys.argv[1:]
    Path(output).write_bytes({"keyboard": keyboard, "splash": splash, "key-table": key_table}[what]())
