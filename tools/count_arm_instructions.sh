#!/bin/sh
# Prints how many host instructions the interpreter built for 32-bit ARM spends on a guest instruction of the
# mixed loop, where callgrind cannot go: qemu-user logs every instruction that it runs when it translates them
# one at a time. Two runs differ only in the length of their measured slice, so that what comes before it,
# the start of the process included, drops out of the difference.
# Usage: count_arm_instructions.sh path/to/armhf/mge_mixed_loop_slice
set -eu

program=${1:?usage: count_arm_instructions.sh path/to/armhf/mge_mixed_loop_slice}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints the host instructions of a whole run and the guest instructions of its measured slice.
count() {
    rm -f "$work/log"
    mkfifo "$work/log"
    grep -c '^Trace' <"$work/log" >"$work/host" &
    guest=$(qemu-arm -singlestep -d exec,nochain -D "$work/log" "$program" "$1")
    wait
    echo "$(cat "$work/host") $guest"
}

set -- $(count 20000) $(count 220000)
awk -v h1="$1" -v g1="$2" -v h2="$3" -v g2="$4" 'BEGIN {
    if (g2 <= g1) {
        print "count_arm_instructions.sh: nothing was counted" > "/dev/stderr"
        exit 1
    }
    printf "%.1f host instructions per guest instruction\n", (h2 - h1) / (g2 - g1)
}'
