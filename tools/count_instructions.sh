#!/bin/sh
# Prints how many host instructions the interpreter spends on a guest instruction, as callgrind counts them.
# Usage: count_instructions.sh path/to/mge_bench
set -eu

bench=${1:?usage: count_instructions.sh path/to/mge_bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

valgrind --quiet --tool=callgrind --callgrind-out-file="$work/profile" --toggle-collect='mge::cpu_run()' \
    "$bench" --benchmark_filter='^cpu_mixed_loop' --benchmark_format=json >"$work/report"

awk '
    /^totals:/ { host = $2 }
    /"guest_instructions":/ { guest = $2 + 0 }
    END {
        if (host == 0 || guest == 0) {
            print "count_instructions.sh: nothing was counted" > "/dev/stderr"
            exit 1
        }
        printf "%.1f host instructions per guest instruction\n", host / guest
    }' "$work/profile" "$work/report"
