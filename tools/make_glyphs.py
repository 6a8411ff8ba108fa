"""Turns a sheet of glyphs into the bytes of a font table.

usage: make_glyphs.py SHEET OUTPUT

A sheet is a series of blocks with blank lines between them; lines that start with ';' are comments. A block
shows glyphs side by side. Its first line names each by '=' and its hexadecimal code, which a remark may follow,
and the lines below draw them with '#' for a dot and '.' for none:

    =41 A     =42 B
    ...##...  .#####..
    ..#..#..  .#....#.

The glyphs of a sheet have one size, and their codes ascend. They are written in that order, line by line, the
leftmost dot of a byte in bit 7.
"""

import re
import sys
from pathlib import Path


def read_glyphs(text):
    """Yields the code and the lines of each glyph."""
    text = re.sub(r"(?m)^;.*\n", "", text)
    for block in re.split(r"\n\s*\n", text.strip()):
        heading, *lines = block.splitlines()
        codes = [int(code, 16) for code in re.findall(r"=([0-9A-F]+)", heading)]
        lines = [line.split() for line in lines]
        if any(len(line) != len(codes) for line in lines):
            raise ValueError(f"a line below '{heading}' does not have {len(codes)} glyphs")
        yield from zip(codes, zip(*lines))


def pack(glyphs):
    first = glyphs[0][1]
    width, height = len(first[0]), len(first)
    previous = -1
    table = bytearray()
    for code, lines in glyphs:
        if code <= previous:
            raise ValueError(f"glyph {code:X} is out of order")
        if len(lines) != height or not all(re.fullmatch(rf"[#.]{{{width}}}", line) for line in lines):
            raise ValueError(f"glyph {code:X} is not {width}x{height} dots of '#' and '.'")
        for line in lines:
            table += int(line.replace("#", "1").replace(".", "0"), 2).to_bytes(width // 8, "big")
        previous = code
    return table


def main(sheet, output):
    try:
        Path(output).write_bytes(pack(list(read_glyphs(Path(sheet).read_text(encoding="utf-8")))))
    except ValueError as error:
        sys.exit(f"{sheet}: {error}")


if __name__ == "__main__":
    main(*sys.argv[1:])
