"""Turns the drawings in assets/ui into the tables of src/frontend/ui.

usage: make_ui_pictures.py icons|glyphs ASSET_FOLDER OUTPUT

A drawing is a line "picture NAME" and then its rows, one character for each pixel; '.' is transparent.
"colour CHARACTER RRGGBB" says what a character of an icon stands for, and ';' starts a comment.
"""

import itertools
import sys
from pathlib import Path

import lz

TRANSPARENT = "."
INSIDE = "-"

# Indexes into the colour scheme. A single pixel can only be coded in the first six, so a knob's face is
# drawn with the light edge, which has the same grey.
WHITE, FACE, LIT = "0", "2", "5"

LONGEST_COLOURED_RUN = 11
LONGEST_INK_RUN = 127
KNOB_SHAPES = 3


def read_drawings(path):
    """The colours, as blue, green and red bytes, and the pictures of a file."""
    colours, pictures = {}, {}
    for line in path.read_text().splitlines():
        match line.partition(";")[0].split():
            case ["colour", character, value]:
                colours[character] = bytes.fromhex(value)[::-1]
            case ["picture", name]:
                rows = pictures[name] = []
            case [row]:
                if rows and len(row) != len(rows[0]):
                    sys.exit(f"{path}: the rows of {name} differ in length")
                rows.append(row)
            case []:
                pass
            case _:
                sys.exit(f"{path}: cannot read '{line}'")
    return colours, pictures


def constant(name, suffix=""):
    return "k" + name.title().replace("_", "") + suffix


def byte_table(name, data):
    return f"constexpr u8 {name}[] = {{{','.join(map(str, data))}}};\n"


def icon(name, rows, colours):
    """Scaling averages the transparent pixels in too, so each takes the colour of the nearest opaque one."""
    places = [(x, y) for y in range(len(rows)) for x in range(len(rows[0]))]
    opaque = [(x, y) for x, y in places if rows[y][x] != TRANSPARENT]

    def colour(x, y):
        if rows[y][x] == TRANSPARENT:
            x, y = min(opaque, key=lambda near: (near[0] - x) ** 2 + (near[1] - y) ** 2)
        return colours[rows[y][x]]

    pixels, mask = constant(name, "Pixels"), constant(name, "Mask")
    return (byte_table(pixels, lz.pack_stream(b"".join(colour(*place) for place in places)))
            + byte_table(mask, lz.pack_stream(bytes(0 if c == TRANSPARENT else 255 for c in "".join(rows))))
            + f"constexpr ImageDesc {constant(name, 'Icon')}{{{len(rows[0])}, {len(rows)}, {pixels}, {mask}}};\n")


def runs(rows):
    return [(character, len(list(run))) for character, run in itertools.groupby("".join(rows))]


def two_colour_values(rows):
    if rows[0][0] != TRANSPARENT:
        yield 0
    for _, length in runs(rows):
        while length > LONGEST_INK_RUN:
            yield from (8 | LONGEST_INK_RUN >> 4, LONGEST_INK_RUN & 15, 0)
            length -= LONGEST_INK_RUN
        yield from (length,) if length < 8 else (8 | length >> 4, length & 15)


def coloured_values(rows):
    for character, length in runs(rows):
        colour = 0 if character == TRANSPARENT else int(character) + 1
        while length >= 3:
            part = min(length, LONGEST_COLOURED_RUN)
            yield from (part + 4, colour)
            length -= part
        yield from [colour] * length


def rle_image(name, rows, coding):
    values = list(coding(rows)) + [0]
    data = constant(name, "Runs")
    return (byte_table(data, (low | high << 4 for low, high in zip(values[::2], values[1::2])))
            + f"constexpr RleImage {constant(name)}{{{len(rows[0])}, {len(rows)}, {data}}};\n")


def filled(rows, colour):
    return [row.replace(INSIDE, colour) for row in rows]


def knobs(drawings):
    """By size, then horizontal and vertical, then shape, then normal and lit."""
    for first in range(0, len(drawings), KNOB_SHAPES):
        horizontal = drawings[first:first + KNOB_SHAPES]
        vertical = [["".join(column) for column in zip(*rows)] for rows in horizontal]
        for rows in horizontal + vertical:
            yield from (filled(rows, FACE), filled(rows, LIT))


def icons(folder):
    for path in sorted(folder.glob("icons/*.txt")):
        colours, pictures = read_drawings(path)
        yield from (icon(name, rows, colours) for name, rows in pictures.items())


def glyphs(folder):
    for name, rows in read_drawings(folder / "glyphs.txt")[1].items():
        yield rle_image(name + "_glyph", rows, two_colour_values)

    circle = read_drawings(folder / "radio_circle.txt")[1]["radio_circle"]
    yield rle_image("radio_circle", filled(circle, WHITE), coloured_values)
    yield rle_image("disabled_radio_circle", filled(circle, LIT), coloured_values)

    names = []
    for number, rows in enumerate(knobs(list(read_drawings(folder / "knobs.txt")[1].values()))):
        names.append(constant(f"knob_{number}"))
        yield rle_image(f"knob_{number}", rows, coloured_values)
    yield f"constexpr std::array<RleImage, {len(names)}> kKnobs{{{', '.join(names)}}};\n"


def main(family, folder, output):
    Path(output).write_text("".join({"icons": icons, "glyphs": glyphs}[family](Path(folder))))


if __name__ == "__main__":
    main(*sys.argv[1:])
