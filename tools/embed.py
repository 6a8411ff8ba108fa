"""Writes a binary file as a C++ initialiser list.

usage: embed.py INPUT OUTPUT
"""

import sys
from pathlib import Path

BYTES_PER_LINE = 32


def main(source, output):
    data = Path(source).read_bytes()
    lines = (data[at:at + BYTES_PER_LINE] for at in range(0, len(data), BYTES_PER_LINE))
    Path(output).write_text("".join(",".join(map(str, line)) + ",\n" for line in lines))


if __name__ == "__main__":
    main(*sys.argv[1:])
