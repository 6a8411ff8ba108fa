#!/bin/sh
# Prints how much code the interpreter's instruction handlers and the whole program take, as `size` counts it
# (text, which holds the read-only data as well).
# Usage: code_size.sh path/to/build
set -eu

build=${1:?usage: code_size.sh path/to/build}
objects=$build/CMakeFiles/mge_engine.dir/src/core/cpu

text() {
    size "$@" | awk 'NR > 1 { sum += $1 } END { print sum }'
}

kilobytes() {
    awk -v bytes="$1" 'BEGIN { printf "%.0f KB", bytes / 1000 }'
}

echo "Instruction handlers: $(kilobytes "$(text "$objects/opcode_tables.cpp.o")") of code," \
    "the whole interpreter $(kilobytes "$(text "$objects"/*.o)")"
echo "MarigoldEngineCE: $(awk -v bytes="$(text "$build/MarigoldEngineCE")" 'BEGIN { printf "%.2f MB", bytes / 1e6 }') of code"
