#!/usr/bin/env python3
"""Writes a "timidity.cfg" that plays the patches of an installed set, such as Debian's freepats.

The synthesizer tunes each drum to the key that strikes it, while such a set records its drums to be played as
they are. So the drum lines are repeated, each with the root note of its patch.

usage: make_timidity_cfg.py SET.cfg OUTPUT
"""

import math
import shlex
import struct
import sys
from pathlib import Path

FIRST_ROOT_FREQUENCY = 239 + 30  # its offset in a patch file; in 1/1000 Hz


def root_note(patch):
    (frequency,) = struct.unpack_from("<I", patch.read_bytes(), FIRST_ROOT_FREQUENCY)
    return round(69 + 12 * math.log2(frequency / 440000))


def drum_lines(config):
    folders = []
    in_drums = False
    for line in config.read_text(errors="replace").splitlines():
        words = shlex.split(line, comments=True)
        if len(words) < 2:
            continue
        if words[0] == "dir":
            folders += words[1:]
        elif words[0] in ("bank", "drumset"):
            in_drums = words[:2] == ["drumset", "0"]
        elif in_drums and words[0].isdigit():
            patches = (Path(folder, words[1]).with_suffix(".pat") for folder in reversed(folders))
            if patch := next(filter(Path.is_file, patches), None):
                yield " ".join([words[0], f'"{words[1]}"', *words[2:], f"note={root_note(patch)}"])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    config = Path(sys.argv[1]).absolute()
    lines = [f'source "{config}"', "", "# The drums again, each at its own pitch.", "drumset 0"]
    Path(sys.argv[2]).write_text("\n".join([*lines, *drum_lines(config), ""]))


if __name__ == "__main__":
    main()
