"""Makes what the sample disk loads into video memory: a painted evening with marigolds, and its text.

usage: make_sample_screen.py OUTPUT

The output is the planes B, R, G and E, the character codes, the attributes and the palette, each
padded to whole sectors.
"""

import math
import random
import struct
import sys
from pathlib import Path

WIDTH, HEIGHT = 640, 400
HORIZON, GROUND_END = 270, 356
SECTOR = 256
TEXT_COLUMNS, TEXT_CELLS = 80, 2048
TEXT_COLOURS = {"cyan": 0xA1, "yellow": 0xC1, "white": 0xE1}

# Red, green and blue, a hexadecimal digit each.
PALETTE = "001 114 326 637 a46 e75 fb6 ffd 335 aac 021 142 372 820 e70 fc1".split()
NIGHT, SUN, ROCK, SNOW = 0, 7, 8, 9
SKY = [0, 1, 1, 2, 3, 4, 5, 6]
MEADOW = [12, 11, 10, 0]
STEM = 12
PETAL = [13, 14, 15]
DITHER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def shade(ramp, level, x, y):
    """The colour at `level`, 0 to 1, along a ramp, with ordered dithering between its steps."""
    position = min(max(level, 0), 1) * (len(ramp) - 1)
    return ramp[int(position + DITHER[y % 4][x % 4] / 16)]


def landscape(x, y):
    if y >= HORIZON + 5 * math.sin(x / 70):
        return shade(MEADOW, (y - HORIZON) / (GROUND_END - HORIZON), x, y)
    from_peak = max(abs(x - 480) - 16, 0)
    if y >= 150 + 135 * (1 - math.exp(-from_peak / 105)):
        snow_line = 188 + 6 * math.sin(x / 3.7) + 4 * math.sin(x / 9)
        return SNOW if y < snow_line else shade([ROCK, SKY[1]], (y - 200) / 90, x, y)
    if math.hypot(x - 300, y - 250) < 30:
        return SUN
    return shade(SKY, (y / HORIZON) ** 1.6, x, y)


def paint_flower(dots, centre_x, centre_y, radius):
    for y in range(centre_y, GROUND_END):
        x = centre_x + round(3 * math.sin((y - centre_y) / 14))
        dots[y][x:x + 2] = [STEM, STEM]
    # Rings of petals, the outermost first, each turned half a petal against the one below.
    for ring, (reach, petals) in enumerate([(1, 14), (0.8, 12), (0.58, 10), (0.36, 8), (0.16, 0)]):
        for y in range(centre_y - radius, centre_y + radius):
            for x in range(centre_x - radius, centre_x + radius):
                dx, dy = x - centre_x, (y - centre_y) * 1.15
                wave = abs(math.cos(math.atan2(dy, dx) * petals / 2 + ring * math.pi / 2))
                outward = math.hypot(dx, dy) / (radius * reach * (0.82 + 0.18 * wave))
                if outward < 1:
                    dots[y][x] = shade(PETAL, (outward - 0.55) * 2.2 * (0.4 + 0.6 * wave), x, y)


def paint():
    dots = [[landscape(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]
    chance = random.Random(98)
    for _ in range(40):
        dots[chance.randrange(120)][chance.randrange(410, WIDTH)] = SNOW
    for x in range(14, WIDTH - 14, 23):
        paint_flower(dots, x + chance.randrange(-5, 6), chance.randrange(278, 302), chance.randrange(6, 9))
    for x, y, radius in [(62, 262, 46), (160, 300, 36), (250, 322, 24), (395, 320, 22), (500, 316, 28), (590, 294, 40)]:
        paint_flower(dots, x, y, radius)
    return dots


def plane(dots, bit):
    return b"".join(
        int("".join("01"[colour >> bit & 1] for colour in row), 2).to_bytes(WIDTH // 8, "big") for row in dots)


def cells_of(character):
    code = character.replace("－", "−").encode("euc_jp")
    if len(code) == 1:
        return [code[0]]
    left = (code[0] - 0xA0) | (code[1] & 0x7F) << 8
    return [left, left | 0x80]


def text_memory():
    codes, attributes = [ord(" ")] * TEXT_CELLS, [TEXT_COLOURS["white"]] * TEXT_CELLS
    for line in Path("assets/sample/screen.txt").read_text(encoding="utf-8").splitlines():
        if line and not line.startswith(";"):
            row, column, colour, text = line.split(maxsplit=3)
            cells = [cell for character in text for cell in cells_of(character)]
            start = int(row) * TEXT_COLUMNS + int(column)
            codes[start:start + len(cells)] = cells
            attributes[start:start + len(cells)] = [TEXT_COLOURS[colour]] * len(cells)
    return struct.pack(f"<{2 * TEXT_CELLS}H", *codes, *attributes)


def main(output):
    dots = paint()
    palette = bytes(int(digit, 16) for colour in PALETTE for digit in colour).ljust(SECTOR, b"\0")
    Path(output).write_bytes(b"".join(plane(dots, bit) for bit in range(4)) + text_memory() + palette)


if __name__ == "__main__":
    main(*sys.argv[1:])
